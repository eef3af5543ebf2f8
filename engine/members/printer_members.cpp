// Printer: members 1 to 14 on a Printer object; the class has no constants.
#include "engine/members/member_tables.h"
#include "engine/members/printer_members.h"

// Builds the Printer table from the PrinterMember enumerators, which fix both id and text.
#define M(name) {static_cast<std::int32_t>(PrinterMember::name), #name, kOwnerNone, 0}

// A row's id comes from its enumerator, not its position, so M(Print) gives 14 wherever it stands.
const MemberRecord kPrinterMembers[] = {
    {kClassPrinter, "Printer", kOwnerNone, 0},
    M(GetPrinterSurface),
    M(NewPage),
    M(EndPage),
    M(InitDocument),
    M(SendDocument),
    M(GetScreenDotPerInchX),
    M(GetScreenDotPerInchY),
    M(GetPrinterDotPerInchX),
    M(GetPrinterDotPerInchY),
    M(GetPrinterWidth),
    M(GetPrinterHeight),
    M(AbortDocument),
    M(PrintScreen),
    M(Print),
    {0, nullptr, 0, 0},
};
