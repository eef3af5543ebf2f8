// The member ids of Printer, shared by its member table (printer_members.cpp) and the class
// (gui/printer_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class PrinterMember : std::int32_t {
  GetPrinterSurface = 1,
  NewPage = 2,
  EndPage = 3,
  InitDocument = 4,
  SendDocument = 5,
  GetScreenDotPerInchX = 6,
  GetScreenDotPerInchY = 7,
  GetPrinterDotPerInchX = 8,
  GetPrinterDotPerInchY = 9,
  GetPrinterWidth = 10,
  GetPrinterHeight = 11,
  AbortDocument = 12,
  PrintScreen = 13,
  Print = 14,
};
