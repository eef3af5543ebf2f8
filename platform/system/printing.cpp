/*
 * Keeps one Printer record for each printer DC, in a map keyed by the DC handle. CreateDCA selects
 * a page bitmap into a memory DC and registers the pair, so drawing calls land straight in the
 * pixels that EndPage later encodes as PNG. A job moves through StartDocA, then StartPage and
 * EndPage in turn, then EndDoc or AbortDoc. Each of these runs its step through WithPrinter, which
 * finds the record and holds g_lock for the whole step. Device hooks answer capability queries and
 * release the page when the DC is deleted.
 */
#include "platform/system/printing.h"

#include <dirent.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"

namespace platform::printing {
namespace {

// Owned by the map until BeforeDelete takes it out. `bits` points into the memory of `page`, so it
// is valid only while that bitmap lives, and `in_page` is only true while `in_job` is.
struct Printer {
  win::HBITMAP page = nullptr;
  win::HGDIOBJ previous = nullptr;
  std::uint32_t* bits = nullptr;
  std::string port;
  std::string output;
  bool in_job = false;
  bool in_page = false;
  int job = 0;
  int pages = 0;
  std::vector<std::string> written;  // host paths of the job's pages
};

// Guards the map and the fields of the printers in it. It is not recursive, so code that holds it
// must not call IsPrinterDC, PrinterCaps or WithPrinter.
std::mutex g_lock;
// The map is allocated once and never freed, so a DC deleted while static objects are being
// destroyed at exit still finds it intact.
std::map<win::HDC, std::unique_ptr<Printer>>& Printers() {
  static auto* printers = new std::map<win::HDC, std::unique_ptr<Printer>>;
  return *printers;
}

// Folds only the letters A to Z. A null on either side never matches, and the last comparison
// makes a mere prefix fail: "marq" against "marquee" stops at NUL against 'u'.
bool SameIgnoringCase(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *a == *b;
}

// Makes each level in turn: "/a/b" gives "/a", then "/a/b". The search starts at index 1 so that
// the leading '/' does not yield an empty part.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST is also what mkdir reports when a plain file has the name, so only this check proves
  // that the path ends in a folder.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The highest job number among the folder's page files.
int HighestJob(const std::string& folder) {
  int highest = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  while (dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strncmp(name, "job-", 4) != 0) continue;
    int number = 0, digits = 0;
    // Reading stops at the first non-digit, so "job-0012-page-003.png" gives 12. The limit of nine
    // digits keeps the value at 999999999 or less, which fits an int.
    for (const char* p = name + 4; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits) number = number * 10 + (*p - '0');
    if (digits > 0 && number > highest) highest = number;
  }
  ::closedir(dir);
  return highest;
}

struct PngFile {
  std::FILE* f = nullptr;
  ~PngFile() {
    if (f) std::fclose(f);
  }
};

// libpng leaves through longjmp to the setjmp here; nothing with a destructor lives between.
bool Encode(std::FILE* f, const std::uint32_t* pixels, png_bytep row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Both a failed info struct and a later libpng error end here. The second arrives as a non-zero
  // return of setjmp, possibly after part of the file has been written, and WritePage then removes
  // that file.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kPageWidth, kPageHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PNG counts pixels per metre: 300 / 0.0254 is 11811.02, rounded to 11811.
  png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);  // 300 dpi
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < kPageHeight; ++y) {
    const std::uint32_t* source = pixels + static_cast<std::size_t>(y) * kPageWidth;
    for (int x = 0; x < kPageWidth; ++x) {
      // Each pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte
      // is dropped. 0x00FF8000 becomes the bytes FF 80 00.
      row[x * 3] = static_cast<png_byte>(source[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(source[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Writes the page beside its final name and renames it there, so no half page is ever seen.
bool WritePage(const std::string& path, const std::uint32_t* pixels) {
  const std::string temporary = path + ".part";
  // The row buffer lives here and not in Encode, because a longjmp there would skip the vector's
  // destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(kPageWidth) * 3);
  bool written = false;
  {
    PngFile file;
    file.f = std::fopen(temporary.c_str(), "wb");
    if (!file.f) return false;
    written = Encode(file.f, pixels, row.data()) && std::fflush(file.f) == 0;
    // fclose stands first so that it runs even after a failed encode, and its own result counts
    // because buffered data may fail to reach the disk only then.
    written = std::fclose(file.f) == 0 && written;
    // Keeps the destructor of PngFile from closing the same stream twice.
    file.f = nullptr;
  }
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// A page that is already gone is no error; the list is emptied either way, so a second call
// removes nothing.
void RemovePages(Printer& printer) {
  for (const std::string& path : printer.written) std::remove(path.c_str());
  printer.written.clear();
}

// The width is a minimum: 12 at width 4 gives "0012", while 12345 keeps all its digits. Any int
// fits the buffer, at most 11 characters and the NUL.
std::string Numbered(int number, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, number);
  return text;
}

// Answers false and leaves `value` alone for a DC that is no printer or an index it does not know.
// The lock covers just the lookup, as the answers are constants.
bool PrinterCaps(win::HDC dc, int index, int* value) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (Printers().count(dc) == 0) return false;
  }
  switch (index) {
    case win::HORZRES: *value = kPageWidth; return true;
    case win::VERTRES: *value = kPageHeight; return true;
    case win::LOGPIXELSX:
    case win::LOGPIXELSY: *value = kDotsPerInch; return true;
    case win::BITSPIXEL: *value = 32; return true;
    case win::PHYSICALWIDTH: *value = kPageWidth; return true;
    case win::PHYSICALHEIGHT: *value = kPageHeight; return true;
    case win::PHYSICALOFFSETX:
    case win::PHYSICALOFFSETY: *value = 0; return true;
    default: return false;
  }
}

// Takes the record out of the map under the lock and does the rest after releasing it, so no GDI
// call here runs with g_lock held. Pages of a job still open are removed first.
void BeforeDelete(win::HDC dc) {
  std::unique_ptr<Printer> printer;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = Printers().find(dc);
    if (found == Printers().end()) return;
    printer = std::move(found->second);
    Printers().erase(found);
  }
  if (printer->in_job) RemovePages(*printer);
  // The page must leave the DC before it is deleted, since GDI does not delete a bitmap that is
  // still selected.
  win::SelectObject(dc, printer->previous);
  win::DeleteObject(printer->page);
}

void InstallHooks() {
  static std::once_flag once;
  // However many threads make their first printer DC at once, the hooks are set a single time.
  std::call_once(once, [] {
    platform::gdi::DeviceHooks hooks;
    hooks.device_caps = PrinterCaps;
    hooks.before_delete = BeforeDelete;
    platform::gdi::SetDeviceHooks(hooks);
  });
}

// Runs `step` on the DC's printer under the lock; SP_ERROR for a DC that is no printer.
template <class Step>
int WithPrinter(win::HDC dc, Step step) {
  // The lock is held while `step` runs, so the record cannot be deleted under it. Other printer
  // calls wait meanwhile, even for the encoding of a page.
  std::lock_guard<std::mutex> guard(g_lock);
  auto found = Printers().find(dc);
  if (found == Printers().end()) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return win::SP_ERROR;
  }
  return step(*found->second);
}

// The shared answer of the steps to a call that does not fit the state of the job; the state stays
// as it was.
int OutOfOrder() {
  win::SetLastError(win::ERROR_INVALID_PARAMETER);
  return win::SP_ERROR;
}

}  // namespace

// An empty variable counts as unset. With HOME=/root and no MARQUEE_PRINT_DIR the answer is
// "/root/marquee-prints"; without HOME it is "/tmp/marquee-prints".
std::string PrintFolder() {
  if (const char* folder = std::getenv("MARQUEE_PRINT_DIR"); folder && *folder) return folder;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/marquee-prints";
}

bool IsPrinterDC(win::HDC dc) {
  std::lock_guard<std::mutex> guard(g_lock);
  return Printers().count(dc) != 0;
}

}  // namespace platform::printing

namespace win {

using platform::printing::Printer;

HDC CreateDCA(const char* driver, const char* device, const char* port, const void*) {
  using namespace platform::printing;
  if (!SameIgnoringCase(driver, kDriverName) || !SameIgnoringCase(device, kDeviceName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  InstallHooks();
  auto printer = std::make_unique<Printer>();
  printer->port = port ? port : "";
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kPageWidth;
  info.bmiHeader.biHeight = -kPageHeight;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  printer->page = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!printer->page || !bits) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  printer->bits = static_cast<std::uint32_t*>(bits);
  // All bytes 0xFF make every pixel white, so the DC starts with a blank page even before
  // StartPage. The buffer is 2550 * 3300 * 4 = 33660000 bytes.
  std::memset(printer->bits, 0xFF, static_cast<std::size_t>(kPageWidth) * kPageHeight * 4);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(printer->page);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The bitmap the DC came with is kept, because BeforeDelete has to select it back.
  printer->previous = SelectObject(dc, printer->page);
  std::lock_guard<std::mutex> guard(g_lock);
  // Registration comes last, so the failures above leave no entry behind, and from here the map
  // owns the record.
  Printers()[dc] = std::move(printer);
  return dc;
}

int StartDocA(HDC dc, const DOCINFOA* info) {
  using namespace platform::printing;
  return platform::printing::WithPrinter(dc, [&](Printer& printer) {
    if (printer.in_job) return OutOfOrder();
    const std::string folder = PrintFolder();
    if (!MakeFolders(folder)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return SP_ERROR;
    }
    printer.output = info && info->lpszOutput ? info->lpszOutput : "";
    // A folder whose highest file is of job 7 gives 8, and an empty one gives 1, so the number is
    // above 0 and cannot be taken for SP_ERROR.
    printer.job = HighestJob(folder) + 1;
    printer.pages = 0;
    printer.written.clear();
    printer.in_job = true;
    return printer.job;
  });
}

int StartPage(HDC dc) {
  using namespace platform::printing;
  return platform::printing::WithPrinter(dc, [&](Printer& printer) {
    if (!printer.in_job || printer.in_page) return OutOfOrder();
    std::memset(printer.bits, 0xFF, static_cast<std::size_t>(kPageWidth) * kPageHeight * 4);
    printer.in_page = true;
    return 1;
  });
}

int EndPage(HDC dc) {
  using namespace platform::printing;
  return platform::printing::WithPrinter(dc, [&](Printer& printer) {
    if (!printer.in_job || !printer.in_page) return OutOfOrder();
    // The page is closed before it is written, so after a failed write the job stays open and
    // StartPage may be called again. The page count grows only on success, so that next page takes
    // the same number.
    printer.in_page = false;
    const int number = printer.pages + 1;
    const std::string path =
        PrintFolder() + "/job-" + Numbered(printer.job, 4) + "-page-" + Numbered(number, 3) + ".png";
    if (!WritePage(path, printer.bits)) {
      SetLastError(ERROR_WRITE_FAULT);
      return SP_ERROR;
    }
    printer.pages = number;
    printer.written.push_back(path);
    return 1;
  });
}

int EndDoc(HDC dc) {
  return platform::printing::WithPrinter(dc, [&](Printer& printer) {
    // An open page must be ended first, while AbortDoc accepts one and discards it.
    if (!printer.in_job || printer.in_page) return platform::printing::OutOfOrder();
    printer.in_job = false;
    // Forgetting the paths is what keeps the files: the next abort or DeleteDC removes only what a
    // later job wrote.
    printer.written.clear();
    return 1;
  });
}

int AbortDoc(HDC dc) {
  return platform::printing::WithPrinter(dc, [&](Printer& printer) {
    if (!printer.in_job) return platform::printing::OutOfOrder();
    platform::printing::RemovePages(printer);
    printer.in_job = false;
    printer.in_page = false;
    return 1;
  });
}

int Escape(HDC dc, int escape, int input_size, const char* input, void* out) {
  using namespace platform::printing;
  if (!IsPrinterDC(dc)) return 0;
  switch (escape) {
    case GETPHYSPAGESIZE: {
      if (!out) return 0;
      POINT size{kPageWidth, kPageHeight};
      // The size is copied as bytes, so `out` needs room for a POINT but no particular alignment.
      std::memcpy(out, &size, sizeof size);
      return 1;
    }
    case QUERYESCSUPPORT: {
      // The size is checked before the read, so fewer bytes than an int are never read from
      // `input`.
      if (!input || input_size < static_cast<int>(sizeof(int))) return 0;
      int asked = 0;
      std::memcpy(&asked, input, sizeof asked);
      return asked == GETPHYSPAGESIZE || asked == QUERYESCSUPPORT ? 1 : 0;
    }
    default: return 0;
  }
}

}  // namespace win
