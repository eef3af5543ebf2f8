/*
 * Registers the script classes built into the player by calling one registration function after
 * another in a fixed sequence. The surface, sprite and animation classes also receive functions
 * through which they reach image elements and their filters. The same call installs the clipboard
 * objects and the screen depth probe, so it sets up more than classes.
 */
#include "player/player_classes.h"

#include "anim/animation_class.h"
#include "engine/classes/math_class.h"
#include "engine/classes/string_class.h"
#include "engine/services/neighbour_services.h"
#include "graphics/display_class.h"
#include "graphics/point_array_class.h"
#include "graphics/sprite_class.h"
#include "graphics/surface_class.h"
#include "gui/button_class.h"
#include "gui/combo_box_class.h"
#include "gui/edit_class.h"
#include "gui/rich_edit_class.h"
#include "gui/fonts/font_class.h"
#include "gui/static_text_class.h"
#include "gui/list_box_class.h"
#include "gui/progress_bar_class.h"
#include "gui/scroll_bar_class.h"
#include "gui/slider_class.h"
#include "gui/spin_class.h"
#include "gui/tray_icon_class.h"
#include "gui/menu_class.h"
#include "gui/message_box_class.h"
#include "gui/printer_class.h"
#include "gui/selector_class.h"
#include "gui/window_class.h"
#include "media/cdaudio_class.h"
#include "media/modplayer_class.h"
#include "media/music_class.h"
#include "media/qtime_class.h"
#include "media/sound_class.h"
#include "media/video_class.h"
#include "media/voice_class.h"
#include "net/net_classes.h"
#include "player/bank_class.h"
#include "player/clipboard_objects.h"
#include "player/container/filter_registry.h"
#include "player/container/image_bank.h"
#include "player/imagefiles/screen_depth.h"
#include "player/program_class.h"
#include "system/system_classes.h"

void RegisterPlayerClasses() {
  RegisterMathClass();
  RegisterStringClass();
  RegisterProgramClass();
  RegisterBankClass();
  RegisterSystemClasses();
  InstallClipboardObjects();
  RegisterSoundClass();
  RegisterMusicClass();
  RegisterMODPlayerClass();
  RegisterVoiceClass();
  RegisterCDAudioClass();
  RegisterFontClass();
  RegisterNetClasses();
  // The lambda turns a general element into its surface. The checked cast makes a null element, or
  // one of another type, answer null instead of being misread as an image.
  RegisterSurfaceClass({&ImageFiltersOf, [](CElement* e) { auto* i = dynamic_cast<CImageElement*>(e); return i ? i->Surface() : nullptr; }});
  RegisterDisplayClass();
  RegisterPointArrayClass();
  // The third function writes the hot spot only for an image element. For others x and y keep what
  // they held, so they need a value beforehand.
  RegisterSpriteClass({&ImageFiltersOf, [](CElement* e) { auto* i = dynamic_cast<CImageElement*>(e); return i ? i->Surface() : nullptr; }, [](CElement* e, std::int32_t* x, std::int32_t* y) { if (auto* i = dynamic_cast<CImageElement*>(e)) *x = i->HotSpotX(), *y = i->HotSpotY(); }});
  RegisterWindowClass();
  RegisterButtonClasses();
  RegisterStaticTextClass();
  RegisterVideoClass();
  RegisterScrollBarClass();
  RegisterListBoxClass();
  RegisterComboBoxClass();
  RegisterSliderClass();
  RegisterSpinClass();
  RegisterProgressBarClass();
  RegisterTrayIconClass();
  RegisterQTimeClass();
  RegisterEditClass();
  RegisterRichEditClass();
  RegisterMessageBoxClass();
  RegisterSelectorClass();
  RegisterPrinterClass();
  RegisterMenuClass();
  RegisterAnimationClass({&ImageFiltersOf});
  // The probe is handed over as a function pointer, so the depth is asked for when the hook is
  // called and not during registration.
  GetNeighbourHooks().getScreenDepth = &ProbeScreenDepth;
}
