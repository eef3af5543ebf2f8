/*
 * Gathers the installation of the network libraries and the registration of their script classes
 * into one call, made in a fixed order.
 */
#include "net/net_classes.h"

#include "engine/services/neighbour_services.h"
#include "net/serial_class.h"
#include "net/system_downloads.h"
#include "net/vyx_library.h"
#include "net/vyx_server_classes.h"
#include "net/vyx_socket_class.h"
#include "net/vyx_stats_class.h"

void RegisterNetClasses() {
  InstallVyxLibrary();
  RegisterVyxClasses();
  RegisterVyxSocketClass();
  RegisterVyxStatsClass();
  InstallSystemDownloads();
  RegisterSerialClass();
}
