// The virtual printer: its device context, the order of a job's calls and the pages it writes,
// read back with libpng.
#include "platform/system/printing.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::printing::kPageHeight;
using platform::printing::kPageWidth;

// A decoded page with three bytes per pixel, rows from top to bottom and no padding between them.
struct Page {
  int width = 0, height = 0;
  std::vector<png_byte> rgb;
  // Gives the pixel as 0xRRGGBB. The coordinates are not checked and must lie inside the page. On
  // a page 2550 wide, (100, 50) starts at byte (50 * 2550 + 100) * 3 = 382800.
  std::uint32_t At(int x, int y) const {
    const png_byte* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

// Decodes a PNG into page. It gives false when the file cannot be opened, when libpng reports an
// error, or when the image is not 8-bit RGB; in that last case the size is filled in but the
// pixels stay zero.
bool ReadPage(const std::string& path, Page* page) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this must be set before any reading starts, and
  // this branch has to free the structures and close the file itself.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  page->width = static_cast<int>(png_get_image_width(png, info));
  page->height = static_cast<int>(png_get_image_height(png, info));
  const bool rgb8 = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
  page->rgb.resize(static_cast<std::size_t>(page->width) * page->height * 3);
  if (rgb8) {
    for (int y = 0; y < page->height; ++y) png_read_row(png, &page->rgb[static_cast<std::size_t>(y) * page->width * 3], nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return rgb8;
}

// A printer DC whose pages go to a folder inside a scratch folder, named through an environment
// variable. Tests that delete the DC themselves must set dc_ to null so that TearDown does not
// delete it again.
class VirtualPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.IsReady());
    win::paths::HostPath host;
    // The scratch folder gives its name in Windows form, while the variable and the file checks
    // need the host path.
    ASSERT_EQ(win::paths::ResolveToHost(scratch_.Path(), host), 0u);
    folder_ = host.path + "/prints/here";  // made by the first StartDoc
    setenv("MARQUEE_PRINT_DIR", folder_.c_str(), 1);
    dc_ = win::CreateDCA("marquee", "Marquee Virtual Printer", "PNG:", nullptr);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    if (dc_) win::DeleteDC(dc_);
    unsetenv("MARQUEE_PRINT_DIR");
  }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    // The folder does not exist before the first job, and directory_iterator would throw on it, so
    // that case counts as no files.
    if (fs::exists(folder_))
      for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename().string());
    return names;
  }
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  // Returns the job's number, or SP_ERROR when the job is refused.
  int StartJob(const char* name) {
    win::DOCINFOA info{static_cast<int>(sizeof(win::DOCINFOA)), name, nullptr, nullptr, 0};
    return win::StartDocA(dc_, &info);
  }

  win::paths::ScratchFolder scratch_;
  std::string folder_;
  win::HDC dc_ = nullptr;
};

TEST(VirtualPrinterDevice, OnlyTheVirtualPrinterIsMade) {
  // Driver and device name must both match, ignoring case; the output name may be null.
  EXPECT_EQ(win::CreateDCA("DISPLAY", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(win::CreateDCA("marquee", "Other Printer", "PNG:", nullptr), nullptr);
  EXPECT_EQ(win::CreateDCA(nullptr, "Marquee Virtual Printer", nullptr, nullptr), nullptr);
  win::HDC dc = win::CreateDCA("MARQUEE", "marquee virtual printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(platform::printing::IsPrinterDC(dc));
  EXPECT_EQ(win::DeleteDC(dc), win::TRUE);
  EXPECT_FALSE(platform::printing::IsPrinterDC(dc));
  // The old handle is no longer a printer, so page calls on it fail.
  EXPECT_EQ(win::StartPage(dc), win::SP_ERROR);
}

TEST_F(VirtualPrinter, AnswersALetterPageAt300Dpi) {
  // A letter page is 8.5 by 11 inches, so 300 dots per inch give 2550 by 3300.
  EXPECT_EQ(win::GetDeviceCaps(dc_, win::HORZRES), 2550);
  EXPECT_EQ(win::GetDeviceCaps(dc_, win::VERTRES), 3300);
  EXPECT_EQ(win::GetDeviceCaps(dc_, win::LOGPIXELSX), 300);
  EXPECT_EQ(win::GetDeviceCaps(dc_, win::LOGPIXELSY), 300);
  win::POINT size{0, 0};
  EXPECT_GT(win::Escape(dc_, win::GETPHYSPAGESIZE, 0, nullptr, &size), 0);
  EXPECT_EQ(size.x, 2550);
  EXPECT_EQ(size.y, 3300);
  // An escape the printer does not know answers 0, which means it is not supported.
  EXPECT_EQ(win::Escape(dc_, 9999, 0, nullptr, &size), 0);

  // Other DCs keep the screen's answers.
  win::HDC memory = win::CreateCompatibleDC(nullptr);
  EXPECT_EQ(win::GetDeviceCaps(memory, win::LOGPIXELSX), 96);
  EXPECT_EQ(win::Escape(memory, win::GETPHYSPAGESIZE, 0, nullptr, &size), 0);
  win::DeleteDC(memory);
}

TEST_F(VirtualPrinter, EachPageBecomesOnePngOfTheJob) {
  // The document name is full of path characters, yet the files are named by job and page number
  // alone, so it cannot steer where they go.
  EXPECT_EQ(StartJob("../../not a file name"), 1);
  ASSERT_GT(win::StartPage(dc_), 0);
  // The right and bottom edges are outside the filled area: the last black pixel is (2449, 149),
  // and (100, 150) is still white.
  win::RECT band{100, 50, 2450, 150};
  win::FillRect(dc_, &band, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
  ASSERT_GT(win::EndPage(dc_), 0);
  ASSERT_GT(win::StartPage(dc_), 0);  // white again
  ASSERT_GT(win::EndPage(dc_), 0);
  ASSERT_GT(win::EndDoc(dc_), 0);
  EXPECT_EQ(Files(), (std::set<std::string>{"job-0001-page-001.png", "job-0001-page-002.png"}));

  Page first, second;
  ASSERT_TRUE(ReadPage(PathOf("job-0001-page-001.png"), &first));
  ASSERT_TRUE(ReadPage(PathOf("job-0001-page-002.png"), &second));
  EXPECT_EQ(first.width, kPageWidth);
  EXPECT_EQ(first.height, kPageHeight);
  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  for (const Probe& p : {Probe{100, 50, 0}, Probe{2449, 149, 0}, Probe{99, 50, 0xFFFFFF}, Probe{100, 150, 0xFFFFFF},
                         Probe{0, 0, 0xFFFFFF}, Probe{2549, 3299, 0xFFFFFF}}) {
    EXPECT_EQ(first.At(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  // This point lies inside the black band of the first page, so white here shows that nothing
  // carried over.
  EXPECT_EQ(second.At(1000, 100), 0xFFFFFFu);

  // The next job numbers on from the highest in the folder, in this DC or another.
  EXPECT_EQ(StartJob("again"), 2);
  EXPECT_GT(win::AbortDoc(dc_), 0);
  win::HDC other = win::CreateDCA("marquee", "Marquee Virtual Printer", "PNG:", nullptr);
  win::DOCINFOA info{static_cast<int>(sizeof(win::DOCINFOA)), "x", nullptr, nullptr, 0};
  // Job 2 was aborted before it wrote a page, so the highest number in the folder is still 1 and
  // the other DC is given 2 again.
  EXPECT_EQ(win::StartDocA(other, &info), 2);
  win::DeleteDC(other);
}

TEST_F(VirtualPrinter, AbortingOrDeletingAnOpenJobRemovesItsPages) {
  ASSERT_EQ(StartJob("doc"), 1);
  for (int i = 0; i < 2; ++i) {
    ASSERT_GT(win::StartPage(dc_), 0);
    ASSERT_GT(win::EndPage(dc_), 0);
  }
  // Each page is written when it ends, not when the job does, so both files are there while the
  // job is still open.
  ASSERT_EQ(Files().size(), 2u);
  EXPECT_GT(win::AbortDoc(dc_), 0);
  EXPECT_TRUE(Files().empty());

  // The abort emptied the folder, so numbering begins at 1 again, and the same DC can take a new
  // job.
  ASSERT_EQ(StartJob("doc"), 1);
  ASSERT_GT(win::StartPage(dc_), 0);
  ASSERT_GT(win::EndPage(dc_), 0);
  ASSERT_EQ(Files().size(), 1u);
  EXPECT_EQ(win::DeleteDC(dc_), win::TRUE);
  dc_ = nullptr;
  EXPECT_TRUE(Files().empty());
}

TEST_F(VirtualPrinter, CallsOutOfOrderFail) {
  // The order is StartDoc, then StartPage and EndPage for each page, then EndDoc. A refused call
  // leaves the state as it was: the job below survives four of them and still ends with its one
  // page.
  EXPECT_EQ(win::StartPage(dc_), win::SP_ERROR);  // no job
  EXPECT_EQ(win::EndPage(dc_), win::SP_ERROR);
  EXPECT_EQ(win::EndDoc(dc_), win::SP_ERROR);
  EXPECT_EQ(win::AbortDoc(dc_), win::SP_ERROR);
  ASSERT_EQ(StartJob("doc"), 1);
  EXPECT_EQ(StartJob("doc"), win::SP_ERROR);  // one job at a time
  EXPECT_EQ(win::EndPage(dc_), win::SP_ERROR);  // no page
  ASSERT_GT(win::StartPage(dc_), 0);
  EXPECT_EQ(win::StartPage(dc_), win::SP_ERROR);
  EXPECT_EQ(win::EndDoc(dc_), win::SP_ERROR);  // page still open
  EXPECT_GT(win::EndPage(dc_), 0);
  EXPECT_GT(win::EndDoc(dc_), 0);
  EXPECT_EQ(Files(), (std::set<std::string>{"job-0001-page-001.png"}));
}

TEST_F(VirtualPrinter, AFolderThatCannotBeMadeFailsTheJob) {
  // A plain file stands where a parent folder would have to be, so making the folder fails
  // whatever rights the user has.
  const std::string blocker = folder_ + "-file";
  fs::create_directories(fs::path(blocker).parent_path());
  std::FILE* f = std::fopen(blocker.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // The DC already exists here, so the failure relies on the folder being looked up when a job
  // starts, not when the DC is made.
  setenv("MARQUEE_PRINT_DIR", (blocker + "/inside").c_str(), 1);
  EXPECT_EQ(StartJob("doc"), win::SP_ERROR);
  // The failed start leaves no job behind, so a page cannot be opened either.
  EXPECT_EQ(win::StartPage(dc_), win::SP_ERROR);
}

}  // namespace
