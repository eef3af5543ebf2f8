#include "net/net_classes.h"

#include <new>

#include "engine/services/neighbour_services.h"
#include "net/system_downloads.h"
#include "net/vyx_library.h"
#include "net/vyx_socket_class.h"
#include "net/vyx_stats_class.h"

namespace {

CDownloadService* MakeDownloadService(CInterpretor& interpreter) { return new (std::nothrow) CSystemDownloads(interpreter); }

}  // namespace

void RegisterNetClasses() {
  InstallVyxLibrary();
  RegisterVyxSocketClass();
  RegisterVyxStatsClass();
  GetNeighbourHooks().dispatchDownloadEvents = &DispatchNetDownloadEvents;
  SetDownloadServiceFactory(&MakeDownloadService);
}
