#include "platform/window/file_drop.h"

namespace platform {

bool InjectDrop(const std::vector<std::string>&) { return false; }

}  // namespace platform
