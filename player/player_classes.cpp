#include "player/player_classes.h"

#include "engine/classes/math_class.h"
#include "engine/classes/string_class.h"
#include "engine/services/neighbour_services.h"
#include "gui/fonts/font_class.h"
#include "media/sound_class.h"
#include "net/net_classes.h"
#include "player/bank_class.h"
#include "player/imagefiles/screen_depth.h"
#include "player/program_class.h"
#include "system/system_classes.h"

void RegisterPlayerClasses() {
  RegisterMathClass();
  RegisterStringClass();
  RegisterProgramClass();
  RegisterBankClass();
  RegisterSystemClasses();
  RegisterSoundClass();
  RegisterFontClass();
  RegisterNetClasses();
  GetNeighbourHooks().getScreenDepth = &ProbeScreenDepth;
}
