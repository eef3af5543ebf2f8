// The common dialogs answered by the responder: what each answers and checks, the boxes a refused
// answer shows, the failures, the folder browser's callbacks, the printed "Dialog:" lines, and a
// golden frame of each dialog taken by an in-process watcher.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dialogs/color_dialog.h"
#include "platform/dialogs/common_dialog.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/folder_browser.h"
#include "platform/dialogs/font_dialog.h"
#include "platform/dialogs/print_dialog.h"
#include "platform/dialogs/responder.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/display_modes.h"
#include "platform/system/file_api.h"
#include "platform/gdi/font_enumeration.h"
#include "platform/system/path_map.h"
#include "platform/system/printing.h"
#include "platform/system/scratch_folder.h"
#include "platform/window/device_context.h"
#include "platform/window/message_box.h"
#include "platform/window/send_message.h"
#include "platform/window/tests/support/golden_images.h"
#include "platform/controls/tests/control_test_support.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace platform::dialogs {
namespace {

namespace fs = std::filesystem;

// Takes an explicit size so that answers made of several NUL-separated names can be compared
// whole.
std::string Ntext(const char* bytes, std::size_t size) { return std::string(bytes, size); }

// Gives each test a scratch folder mounted as drive S: with a few known files, and a way to queue
// answers. The queue lives in the fixture, and TearDown uninstalls it before the members are
// destroyed, as the global pointer must not outlive it.
class CommonDialogsTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(scratch_.IsReady());
    win::paths::HostPath host;
    // The drive map needs a host path, so the scratch folder's own path is translated first.
    // Mounting it as S: lets the tests spell out fixed paths and offsets.
    ASSERT_EQ(win::paths::ResolveToHost(scratch_.Path(), host), 0u);
    host_ = host.path;
    ASSERT_TRUE(win::paths::SetDriveRoot('S', host_));
    fs::create_directories(host_ + "/docs/sub");
    for (const char* name : {"docs/a.txt", "docs/b.txt", "docs/c.txt", "docs/notes.doc", "top.txt", "end.txt"})
      std::ofstream(host_ + "/" + name) << "x";
    // A file dialog without OFN_NOCHANGEDIR moves the process's current folder, so the old one is
    // remembered for TearDown.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    ClearMessageBoxes();
  }
  // The responder, the watcher and the printing switch are global and would leak into the next
  // test if left set. The current folder is moved back while the scratch folder still exists.
  void TearDown() override {
    InstallAnswerQueue(nullptr);
    SetCommonDialogWatcher(nullptr);
    SetPrintCommonDialogs(false);
    ASSERT_EQ(::chdir(cwd_.c_str()), 0);
    win::paths::ResetDriveMap();
    WindowTest::TearDown();
  }
  // Replaces the queue, so answers left from an earlier call are dropped. A parse failure ends
  // just this helper; the test goes on without the new answers.
  void Answer(const std::string& lines) {
    std::vector<DialogAnswer> answers;
    int line = 0;
    std::string message;
    ASSERT_TRUE(ParseDialogAnswers(lines, &answers, &line, &message)) << message;
    queue_.emplace(std::move(answers), "answers");
    InstallAnswerQueue(&*queue_);
  }
  // Joins caption and text so that one comparison covers both, and the order and number of boxes
  // as well.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : MessageBoxesShown()) texts.push_back(box.caption + ": " + box.text);
    return texts;
  }

  win::paths::ScratchFolder scratch_;
  std::string host_, cwd_;
  std::optional<AnswerQueue> queue_;
};

// ---- colour

TEST_F(CommonDialogsTest, ColourDialogAnswersTheColourAndKeepsTheCustomColours) {
  // The record asks for an initial colour through CC_RGBINIT, and one custom slot is filled to
  // show that accepting a colour leaves the slots alone.
  win::COLORREF custom[16] = {};
  custom[3] = 0x123456;
  win::CHOOSECOLORA cc{};
  cc.lStructSize = win::kChooseColorSize32;
  cc.rgbResult = 0x0000FF;
  cc.lpCustColors = custom;
  cc.Flags = win::CC_RGBINIT;
  // Three answers for four calls: accepted, cancelled, an answer of the wrong kind, and an empty
  // queue.
  Answer("color 0x112233\ncancel\nbox ok\n");
  EXPECT_EQ(win::ChooseColorA(&cc), win::TRUE);
  // The answer is written 0xRRGGBB while a COLORREF keeps red in its low byte, so 0x112233 comes
  // back as 0x332211.
  EXPECT_EQ(cc.rgbResult, 0x332211u);
  EXPECT_EQ(custom[3], 0x123456u);
  EXPECT_EQ(custom[0], 0u);
  EXPECT_EQ(win::ChooseColorA(&cc), win::FALSE);  // cancel
  EXPECT_EQ(cc.rgbResult, 0x332211u);
  // A cancelled dialog returns FALSE with error 0. That is how a caller tells it from a failure.
  EXPECT_EQ(win::CommDlgExtendedError(), 0u);
  EXPECT_EQ(win::ChooseColorA(&cc), win::FALSE);  // an answer for a box counts as cancel
  EXPECT_EQ(win::ChooseColorA(&cc), win::FALSE);  // none left
}

// No answers are queued here, so a dialog that wrongly opened would return FALSE as well. The
// extended error is what proves that the record itself was refused.
TEST_F(CommonDialogsTest, DialogsRefuseBadRecords) {
  win::COLORREF custom[16] = {};
  win::CHOOSECOLORA cc{};
  cc.lStructSize = 12;
  cc.lpCustColors = custom;
  EXPECT_EQ(win::ChooseColorA(&cc), win::FALSE);
  EXPECT_EQ(win::CommDlgExtendedError(), win::CDERR_STRUCTSIZE);
  // The size is put right before the pointer is taken away, so that this call gets past the size
  // check.
  cc.lStructSize = win::kChooseColorSize32;
  cc.lpCustColors = nullptr;
  EXPECT_EQ(win::ChooseColorA(&cc), win::FALSE);
  EXPECT_EQ(win::CommDlgExtendedError(), win::CDERR_INITIALIZATION);
  win::OPENFILENAMEA ofn{};
  ofn.lStructSize = win::kOpenFileNameSize32;
  EXPECT_EQ(win::GetOpenFileNameA(&ofn), win::FALSE);  // no buffer
  EXPECT_EQ(win::CommDlgExtendedError(), win::CDERR_INITIALIZATION);
  win::PRINTDLGA pd{};
  pd.lStructSize = 20;
  EXPECT_EQ(win::PrintDlgA(&pd), win::FALSE);
  EXPECT_EQ(win::CommDlgExtendedError(), win::CDERR_STRUCTSIZE);
}

// ---- print

struct PrintCase {
  const char* answer;
  win::DWORD flags;
  // Compared under a mask, since the record also carries PD_RETURNDC and the flags that forbid a
  // choice.
  win::DWORD want_flags;  // of PD_PAGENUMS | PD_PRINTTOFILE
  int from, to, copies;
  const char* output;
};

TEST_F(CommonDialogsTest, PrintDialogAnswersRangeCopiesAndPrinter) {
  using namespace win;
  // The record starts at pages 1 to 5 within limits 1 to 10. A row that expects 1 and 5 back shows
  // that the answer's pages were absent or disallowed; the last two rows show the same for
  // printing to a file.
  const PrintCase cases[] = {
      {"print", 0, 0, 1, 5, 1, "PNG:"},
      {"print from=2 to=4 copies=3", 0, PD_PAGENUMS, 2, 4, 3, "PNG:"},
      {"print from=5 to=50", 0, PD_PAGENUMS, 5, 10, 1, "PNG:"},  // kept within the page limits
      {"print from=2 to=3", PD_NOPAGENUMS, 0, 1, 5, 1, "PNG:"},
      {"print tofile", 0, PD_PRINTTOFILE, 1, 5, 1, "FILE:"},
      {"print tofile", PD_DISABLEPRINTTOFILE, 0, 1, 5, 1, "PNG:"},
      {"print tofile", PD_HIDEPRINTTOFILE, 0, 1, 5, 1, "PNG:"},
  };
  for (const PrintCase& c : cases) {
    Answer(c.answer);
    // A fresh record for each row has null block handles, so each call must allocate its own.
    PRINTDLGA pd{};
    pd.lStructSize = kPrintDlgSize32;
    pd.Flags = c.flags | PD_RETURNDC;
    pd.nFromPage = 1;
    pd.nToPage = 5;
    pd.nMinPage = 1;
    pd.nMaxPage = 10;
    pd.nCopies = 1;
    ASSERT_EQ(PrintDlgA(&pd), TRUE) << c.answer;
    EXPECT_EQ(pd.Flags & (PD_PAGENUMS | PD_PRINTTOFILE), c.want_flags) << c.answer;
    EXPECT_EQ(pd.nFromPage, c.from) << c.answer;
    EXPECT_EQ(pd.nToPage, c.to) << c.answer;
    EXPECT_EQ(pd.nCopies, c.copies) << c.answer;
    ASSERT_NE(pd.hDevNames, nullptr);
    const char* names = static_cast<const char*>(GlobalLock(pd.hDevNames));
    // The header is copied out rather than read through a cast pointer, which avoids relying on
    // the alignment of the bytes. The offsets are then applied to the start of the block.
    DEVNAMES head{};
    std::memcpy(&head, names, sizeof head);
    EXPECT_STREQ(names + head.wDriverOffset, "marquee");
    EXPECT_STREQ(names + head.wDeviceOffset, "Marquee Virtual Printer");
    EXPECT_STREQ(names + head.wOutputOffset, c.output) << c.answer;
    GlobalUnlock(pd.hDevNames);
    ASSERT_NE(pd.hDevMode, nullptr);
    EXPECT_GE(GlobalSize(pd.hDevMode), sizeof(DEVMODE));
    EXPECT_TRUE(printing::IsPrinterDC(pd.hDC));
    // Letter paper is 8.5 inches wide, and 8.5 x 300 dots per inch is 2550.
    EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 2550);
    // The DC and both blocks belong to the caller once the call returns TRUE.
    DeleteDC(pd.hDC);
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);
  }
}

// Runs one record through three calls: setup accepted, print cancelled, and setup given an answer
// of the wrong kind.
TEST_F(CommonDialogsTest, PrintSetupAndCancelledPrintDialogs) {
  using namespace win;
  Answer("printsetup\ncancel\nprint\n");
  PRINTDLGA pd{};
  // The native struct size is the second size that PrintDlgA accepts; the table test above uses
  // the other one.
  pd.lStructSize = sizeof(PRINTDLGA);
  pd.Flags = PD_PRINTSETUP;
  ASSERT_EQ(PrintDlgA(&pd), TRUE);
  EXPECT_NE(pd.hDevNames, nullptr);
  EXPECT_EQ(pd.hDC, nullptr);  // no PD_RETURNDC
  pd.Flags = PD_RETURNDC;
  // PD_RETURNDC is set, yet hDC must stay null, because a cancelled dialog returns before the DC
  // is made.
  EXPECT_EQ(PrintDlgA(&pd), FALSE);
  EXPECT_EQ(pd.hDC, nullptr);
  pd.Flags = PD_PRINTSETUP;
  EXPECT_EQ(PrintDlgA(&pd), FALSE);  // a print answer for the setup dialog cancels it
  // The blocks date from the first call. The cancelled ones neither replaced nor freed them, so
  // they are released once.
  GlobalFree(pd.hDevNames);
  GlobalFree(pd.hDevMode);
}

// ---- folder browser

struct Calls {
  std::vector<std::string> seen;
  bool disable_ok = false;
};

// Logs the callback messages in order and drives the OK button as a program would: enabled for an
// item with a file system path, disabled for one without.
int RecordCall(win::HWND window, win::UINT message, win::LPARAM lparam, win::LPARAM data) {
  auto* calls = reinterpret_cast<Calls*>(data);
  if (message == win::BFFM_INITIALIZED) {
    calls->seen.push_back("initialized");
    // The last argument of BFFM_ENABLEOK decides: zero disables OK, anything else enables it.
    if (calls->disable_ok) win::SendMessage(window, win::BFFM_ENABLEOK, 0, 0);
  } else if (message == win::BFFM_SELCHANGED) {
    char path[win::MAX_PATH];
    win::SHGetPathFromIDListA(reinterpret_cast<const win::ITEMIDLIST*>(lparam), path);
    calls->seen.push_back(std::string("selchanged ") + path);
    win::SendMessage(window, win::BFFM_ENABLEOK, 0, path[0] != '\0');
  }
  return 0;
}

// Follows an item from the dialog to its release, then checks that a refused and a cancelled
// browse leave no shell block behind.
TEST_F(CommonDialogsTest, FolderBrowserAnswersAnItemFreedThroughTheShellAllocator) {
  Answer("folder \"S:\\docs\\\"\nfolder \"S:\\missing\"\ncancel\n");
  Calls calls;
  char name[win::MAX_PATH] = {};
  win::BROWSEINFOA bi{};
  bi.pszDisplayName = name;
  bi.lpszTitle = "Pick one";
  bi.ulFlags = win::BIF_NEWDIALOGSTYLE;
  bi.lpfn = &RecordCall;
  bi.lParam = reinterpret_cast<win::LPARAM>(&calls);
  win::ITEMIDLIST* item = win::SHBrowseForFolderA(&bi);
  ASSERT_NE(item, nullptr);
  char path[win::MAX_PATH];
  EXPECT_EQ(win::SHGetPathFromIDListA(item, path), win::TRUE);
  // The answer ended in a backslash; the returned path does not, and the display name is just the
  // last component.
  EXPECT_STREQ(path, "S:\\docs");
  EXPECT_STREQ(name, "docs");
  // The initialised message must come first, as programs set their starting state there before
  // they hear of a selection.
  EXPECT_EQ(calls.seen, (std::vector<std::string>{"initialized", "selchanged S:\\docs"}));
  win::IMalloc* allocator = nullptr;
  // The returned item is the caller's and has to go back through the shell's allocator. The count
  // of outstanding blocks then drops to zero.
  ASSERT_EQ(win::SHGetMalloc(&allocator), win::S_OK);
  allocator->Free(item);
  allocator->Release();
  EXPECT_EQ(ShellBlocksOutstanding(), 0);

  EXPECT_EQ(win::SHBrowseForFolderA(&bi), nullptr);  // a folder that does not exist
  // The box takes its caption from lpszTitle, the text given for the dialog.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Pick one: S:\\missing\nThe folder cannot be found."}));
  EXPECT_EQ(win::SHBrowseForFolderA(&bi), nullptr);
  EXPECT_EQ(ShellBlocksOutstanding(), 0);
  EXPECT_EQ(win::SHGetPathFromIDListA(nullptr, path), win::FALSE);
}

TEST_F(CommonDialogsTest, AWatcherSeesTheOkButtonAsTheCallbackLeftIt) {
  Calls calls;
  calls.disable_ok = true;
  // -1 stands for "no OK button seen", so a watcher that was not called, or found no such child,
  // fails the test too.
  int ok_enabled = -1;
  SetCommonDialogWatcher([&](win::HWND dialog, AnswerKind kind, const std::string&) {
    if (kind != AnswerKind::kFolder) return;
    // Walks the dialog's direct children by sibling order and picks the button by its id, so the
    // test does not depend on where OK stands among them.
    for (win::HWND child = win::GetWindow(dialog, win::GW_CHILD); child; child = win::GetWindow(child, win::GW_HWNDNEXT)) {
      if (win::GetWindowLong(child, win::GWL_ID) == win::IDOK)
        ok_enabled = (win::GetWindowLong(child, win::GWL_STYLE) & static_cast<win::LONG>(win::WS_DISABLED)) ? 0 : 1;
    }
  });
  win::BROWSEINFOA bi{};
  bi.lpfn = &RecordCall;
  bi.lParam = reinterpret_cast<win::LPARAM>(&calls);
  // No queue is installed, so the dialog is cancelled by itself, but the watcher has seen it by
  // then.
  EXPECT_EQ(win::SHBrowseForFolderA(&bi), nullptr);  // nobody answers: cancelled
  EXPECT_EQ(ok_enabled, 0);
}

// ---- file dialogs

struct FileDialogRun {
  char buffer[4096] = {};
  win::OPENFILENAMEA ofn{};
  // `size` is what the record claims for the buffer. A test can pass less than the real 4096 bytes
  // to provoke an overflow answer.
  explicit FileDialogRun(win::DWORD flags, win::DWORD size = sizeof buffer) {
    ofn.lStructSize = win::kOpenFileNameSize32;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = size;
    // Pairs of label and pattern, each ended by a NUL. The literal's own final NUL supplies the
    // empty string that ends the list.
    ofn.lpstrFilter = "Text\0*.txt\0All Files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrInitialDir = "S:\\docs";
    ofn.Flags = win::OFN_EXPLORER | flags;
  }
};

TEST_F(CommonDialogsTest, OpenDialogAnswersOnePathOrAFolderAndNames) {
  using namespace win;
  Answer("open \"a.txt\"\nopen \"S:\\docs\" \"a.txt\" \"b.txt\" \"c.txt\"\nopen \"S:\\\" \"top.txt\" \"end.txt\"\n"
         "open \"S:\\docs\" \"b.txt\"\n");
  FileDialogRun one(OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
  ASSERT_EQ(GetOpenFileNameA(&one.ofn), TRUE);
  EXPECT_STREQ(one.buffer, "S:\\docs\\a.txt");
  // "S:\docs\" is 8 characters, so the name starts at 8 and the extension, after "a.", at 10.
  EXPECT_EQ(one.ofn.nFileOffset, 8);
  EXPECT_EQ(one.ofn.nFileExtension, 10);

  FileDialogRun many(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
  ASSERT_EQ(GetOpenFileNameA(&many.ofn), TRUE);
  // Folder first, then the names: 8 bytes for "S:\docs" and its NUL, three times 6 for the names,
  // and one closing NUL make 27.
  EXPECT_EQ(Ntext(many.buffer, 27), std::string("S:\\docs\0a.txt\0b.txt\0c.txt\0\0", 27));
  EXPECT_EQ(many.ofn.nFileOffset, 8);

  // A drive root keeps its own backslash. The names come back in the order of the answer, not
  // sorted.
  FileDialogRun root(OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR);
  ASSERT_EQ(GetOpenFileNameA(&root.ofn), TRUE);
  EXPECT_EQ(Ntext(root.buffer, 22), std::string("S:\\\0top.txt\0end.txt\0\0", 22));  // no second backslash

  FileDialogRun single(OFN_NOCHANGEDIR);  // without ALLOWMULTISELECT only the first name counts
  // This replaces the queue, so the fourth line of the first list is not used.
  Answer("open \"S:\\docs\" \"b.txt\" \"c.txt\"\n");
  ASSERT_EQ(GetOpenFileNameA(&single.ofn), TRUE);
  EXPECT_STREQ(single.buffer, "S:\\docs\\b.txt");
}

// nFilterIndex counts from 1 while the combo box counts from 0. Index 0 acts like the first pair,
// and one past the end, here 9 of 2, like the last.
TEST_F(CommonDialogsTest, TheFilterIndexPicksThePairShownAndListed) {
  using namespace win;
  const struct {
    DWORD index;
    int selected;
    std::vector<std::string> files;
  } cases[] = {
      {0, 0, {"a.txt", "b.txt", "c.txt"}},
      {1, 0, {"a.txt", "b.txt", "c.txt"}},
      {2, 1, {"a.txt", "b.txt", "c.txt", "notes.doc"}},
      {9, 1, {"a.txt", "b.txt", "c.txt", "notes.doc"}},
  };
  for (const auto& c : cases) {
    // Starts at a value no selection in the table has, so a missing combo box cannot pass for a
    // match.
    int selected = -1;
    std::vector<std::string> files;
    // The lambda writes to locals of this pass. It is replaced at the start of the next pass,
    // before another dialog opens.
    SetCommonDialogWatcher([&](HWND dialog, AnswerKind, const std::string&) {
      for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG id = GetWindowLong(child, GWL_ID);
        if (id == kFilterId) selected = static_cast<int>(SendMessage(child, 0x0147 /* CB_GETCURSEL */, 0, 0));
        if (id != kFileListId) continue;
        const LRESULT count = SendMessage(child, 0x018B /* LB_GETCOUNT */, 0, 0);
        // The whole list is compared, in order. The folder "sub" must not appear in it even under
        // *.*.
        for (LRESULT i = 0; i < count; ++i) {
          char name[64] = {};
          SendMessage(child, 0x0189 /* LB_GETTEXT */, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
          files.push_back(name);
        }
      }
    });
    FileDialogRun run(OFN_NOCHANGEDIR);
    run.ofn.nFilterIndex = c.index;
    EXPECT_EQ(GetOpenFileNameA(&run.ofn), FALSE);  // nobody answers
    EXPECT_EQ(selected, c.selected) << c.index;
    EXPECT_EQ(files, c.files) << c.index;
  }
}

// Each row queues a name and, where the dialog asks back, the button for that question. Boxes and
// dialogs draw on the same list, so the `box` line must follow the name that raises it.
TEST_F(CommonDialogsTest, RefusedNamesShowTheirBoxAndCancel) {
  using namespace win;
  const struct {
    bool save;
    DWORD flags;
    const char* answers;
    BOOL result;
    const char* box;  // the first box shown, or ""
  } cases[] = {
      {false, OFN_FILEMUSTEXIST, "open \"missing.txt\"", FALSE, "Open: missing.txt\nFile not found.\nCheck the file name and try again."},
      {false, OFN_PATHMUSTEXIST, "open \"S:\\nowhere\\x.txt\"", FALSE,
       "Open: S:\\nowhere\\x.txt\nPath does not exist.\nCheck the path and try again."},
      {false, OFN_CREATEPROMPT, "open \"new.txt\"\nbox yes", TRUE, "Open: new.txt\nThis file does not exist.\nDo you want to create it?"},
      {false, OFN_CREATEPROMPT, "open \"new.txt\"\nbox no", FALSE, "Open: new.txt\nThis file does not exist.\nDo you want to create it?"},
      {true, OFN_OVERWRITEPROMPT, "save \"a.txt\"\nbox no", FALSE, "Save As: a.txt already exists.\nDo you want to replace it?"},
      {true, OFN_OVERWRITEPROMPT, "save \"a.txt\"\nbox yes", TRUE, "Save As: a.txt already exists.\nDo you want to replace it?"},
      {true, OFN_OVERWRITEPROMPT, "save \"fresh.txt\"", TRUE, ""},
      {false, 0, "open \"sub\"", FALSE, "Open: S:\\docs\\sub\nThis is a folder, not a file."},
  };
  for (const auto& c : cases) {
    ClearMessageBoxes();
    Answer(c.answers);
    FileDialogRun run(c.flags | OFN_NOCHANGEDIR);
    // A marker that a refused name must leave in place; an accepted one overwrites it.
    std::strcpy(run.buffer, "keep");
    const BOOL result = c.save ? GetSaveFileNameA(&run.ofn) : GetOpenFileNameA(&run.ofn);
    EXPECT_EQ(result, c.result) << c.answers;
    // A refused name ends like a cancel, with error 0, whichever box was shown.
    EXPECT_EQ(CommDlgExtendedError(), 0u) << c.answers;
    const std::vector<std::string> boxes = Boxes();
    // The row without a box expects an empty string, so an unexpected box there fails as well.
    EXPECT_EQ(boxes.empty() ? std::string() : boxes.front(), c.box) << c.answers;
    if (!result) {
      EXPECT_STREQ(run.buffer, "keep") << c.answers;
    }
  }
}

// The first save moves the process's current folder, and the second, with OFN_NOCHANGEDIR, must
// leave it where the first put it.
TEST_F(CommonDialogsTest, SaveDialogAddsTheDefaultExtensionAndMovesTheCurrentFolder) {
  using namespace win;
  Answer("save \"report\"\nsave \"S:\\docs\\sub\\x.txt\"\n");
  FileDialogRun run(0);
  // The fourth character is dropped, so "report" becomes "report.txt" and not "report.txtx".
  run.ofn.lpstrDefExt = "txtx";  // three characters at most
  char title[64] = {};
  run.ofn.lpstrFileTitle = title;
  run.ofn.nMaxFileTitle = sizeof title;
  ASSERT_EQ(GetSaveFileNameA(&run.ofn), TRUE);
  EXPECT_STREQ(run.buffer, "S:\\docs\\report.txt");
  EXPECT_STREQ(title, "report.txt");
  // Both sides are made canonical because the scratch folder's path may itself run through a link.
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(host_ + "/docs"));

  FileDialogRun stay(OFN_NOCHANGEDIR);
  ASSERT_EQ(GetSaveFileNameA(&stay.ofn), TRUE);
  EXPECT_STREQ(stay.buffer, "S:\\docs\\sub\\x.txt");
  // The answer lay in docs/sub, so staying in docs shows that the flag was honoured.
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(host_ + "/docs"));
}

TEST_F(CommonDialogsTest, AnAnswerLongerThanTheBufferFails) {
  using namespace win;
  Answer("open \"S:\\docs\\a.txt\"\nopen \"S:\\docs\" \"a.txt\" \"b.txt\"\n");
  // Claims 10 bytes, less than the 13 characters and the NUL of the first answer.
  FileDialogRun small(OFN_NOCHANGEDIR, 10);
  ASSERT_EQ(GetOpenFileNameA(&small.ofn), FALSE);
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  // On this failure the buffer carries no path. Its first two bytes hold the size that would have
  // been enough, copied out because a char array need not be aligned for a WORD.
  WORD needed = 0;
  std::memcpy(&needed, small.buffer, sizeof needed);
  EXPECT_EQ(needed, 14);  // "S:\docs\a.txt" and its NUL
  FileDialogRun fits(OFN_NOCHANGEDIR | OFN_ALLOWMULTISELECT, 22);
  ASSERT_EQ(GetOpenFileNameA(&fits.ofn), TRUE);  // "S:\docs" a.txt b.txt and two NULs: 22
}

// The link is made on the host, and its target must come back as a path on drive S:, not as a host
// path.
TEST_F(CommonDialogsTest, NamesThatAreLinksAnswerTheirTarget) {
  using namespace win;
  fs::create_symlink(host_ + "/docs/a.txt", host_ + "/link.txt");
  Answer("open \"S:\\link.txt\"\nopen \"S:\\link.txt\"\n");
  FileDialogRun follow(OFN_NOCHANGEDIR);
  ASSERT_EQ(GetOpenFileNameA(&follow.ofn), TRUE);
  EXPECT_STREQ(follow.buffer, "S:\\docs\\a.txt");
  // OFN_NODEREFERENCELINKS asks for the link's own name, so the same answer is returned as it was
  // typed.
  FileDialogRun keep(OFN_NOCHANGEDIR | OFN_NODEREFERENCELINKS);
  ASSERT_EQ(GetOpenFileNameA(&keep.ofn), TRUE);
  EXPECT_STREQ(keep.buffer, "S:\\link.txt");
}

// ---- font

TEST_F(CommonDialogsTest, FontDialogAnswersALogicalFontAt96Dpi) {
  using namespace win;
  // The face is given in lower case to show that it comes back in the spelling of the font list.
  // The second face does not exist.
  Answer("font \"arial\" 12 bold italic underline color=0xFF0000\nfont \"No Such Face\" 10\n");
  LOGFONTA lf{};
  std::strcpy(lf.lfFaceName, "Courier New");
  lf.lfHeight = -13;
  CHOOSEFONTA cf{};
  cf.lStructSize = kChooseFontSize32;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  ASSERT_EQ(ChooseFontA(&cf), TRUE);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  // 12 points at 96 dpi are 12 x 96 / 72 = 16 pixels. The minus sign marks a character height
  // rather than a cell height.
  EXPECT_EQ(lf.lfHeight, -16);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfStrikeOut, 0);
  // Red is 0xFF0000 in the answer and 0x0000FF as a COLORREF.
  EXPECT_EQ(cf.rgbColors, 0x0000FFu);
  // iPointSize counts tenths of a point, so 12 points are 120.
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE);
  EXPECT_EQ(ChooseFontA(&cf), FALSE);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Font: There is no font with that name.\nChoose a font from the list of fonts."}));
  // The refused face left the record with the font of the first call.
  EXPECT_STREQ(lf.lfFaceName, "Arial");
}

// Collects "face|style" names into the vector whose address comes as the last argument.
int Collect(const win::LOGFONTA* font, const win::TEXTMETRICA*, win::DWORD type, win::LPARAM data) {
  auto* names = reinterpret_cast<std::vector<std::string>*>(data);
  // The enumeration passes a larger record that begins with the LOGFONTA; the cast reaches the
  // style name behind it.
  const auto* full = reinterpret_cast<const win::ENUMLOGFONTEXA*>(font);
  names->push_back(std::string(font->lfFaceName) + "|" + reinterpret_cast<const char*>(full->elfStyle));
  EXPECT_EQ(type, win::TRUETYPE_FONTTYPE);
  // Returning 0 ends the enumeration, which bounds the test at 1000 fonts.
  return names->size() < 1000 ? 1 : 0;
}

TEST_F(CommonDialogsTest, FontFamiliesHoldTheFaceTableAndFontconfigOnce) {
  using namespace win;
  HDC screen = GetDC(nullptr);
  LOGFONTA all{};
  all.lfCharSet = ANSI_CHARSET;
  std::vector<std::string> names;
  // The function returns what the last callback returned, so 1 means the list ran to its end
  // without being stopped.
  EXPECT_EQ(EnumFontFamiliesExA(screen, &all, &Collect, reinterpret_cast<LPARAM>(&names), 0), 1);
  ASSERT_GT(names.size(), 3u);
  EXPECT_EQ(names[0], "Arial|Regular");
  std::set<std::string> folded;
  // Taken by value because the loop folds it to lower case. Two spellings of one face would then
  // collide in the set and fail the insert check.
  for (std::string name : names) {
    // The cast to unsigned char matters for bytes above 127, as std::tolower is undefined for
    // negative values other than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(folded.insert(name).second) << name;
  }
  EXPECT_TRUE(folded.count("liberation sans|regular"));

  // With a face name the enumeration lists the styles of that family alone, matching the name
  // without regard to case.
  LOGFONTA one{};
  std::strcpy(one.lfFaceName, "times new roman");
  names.clear();
  EnumFontFamiliesExA(screen, &one, &Collect, reinterpret_cast<LPARAM>(&names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"Times New Roman|Regular", "Times New Roman|Bold", "Times New Roman|Italic",
                                            "Times New Roman|Bold Italic"}));
  one.lfCharSet = 128;  // a character set no font has
  names.clear();
  EnumFontFamiliesExA(screen, &one, &Collect, reinterpret_cast<LPARAM>(&names), 0);
  EXPECT_TRUE(names.empty());
  // A callback that refuses the first font stops the enumeration, and its 0 is passed back.
  EXPECT_EQ(EnumFontFamiliesExA(screen, &all, [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM) { return 0; }, 0, 0), 0);
  ReleaseDC(nullptr, screen);
}

// ---- what every dialog shares

TEST_F(CommonDialogsTest, EachDialogIsPrintedWithItsKindAndTitle) {
  using namespace win;
  SetPrintCommonDialogs(true);
  // An empty queue is installed, so each dialog below opens, prints its line and is cancelled.
  Answer("");
  ::testing::internal::CaptureStdout();
  COLORREF custom[16] = {};
  CHOOSECOLORA cc{kChooseColorSize32, nullptr, nullptr, 0, custom, 0, 0, nullptr, nullptr};
  ChooseColorA(&cc);
  LOGFONTA lf{};
  CHOOSEFONTA cf{};
  cf.lStructSize = kChooseFontSize32;
  cf.lpLogFont = &lf;
  ChooseFontA(&cf);
  FileDialogRun open(0), save(0);
  GetOpenFileNameA(&open.ofn);
  GetSaveFileNameA(&save.ofn);
  // Reuses the record with a title of its own. The printed kind stays "save" and just the title
  // part changes.
  save.ofn.lpstrTitle = "Export";
  GetSaveFileNameA(&save.ofn);
  PRINTDLGA pd{};
  pd.lStructSize = kPrintDlgSize32;
  PrintDlgA(&pd);
  pd.Flags = PD_PRINTSETUP;
  PrintDlgA(&pd);
  BROWSEINFOA bi{};
  bi.lpszTitle = "Choose directory";
  SHBrowseForFolderA(&bi);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Dialog: color: Color\nDialog: font: Font\nDialog: open: Open\nDialog: save: Save As\nDialog: save: Export\n"
            "Dialog: print: Print\nDialog: printsetup: Print Setup\nDialog: folder: Choose directory\n");
}

TEST_F(CommonDialogsTest, GoldenFrameOfEachDialog) {
  using namespace win;
  // Mismatches are gathered instead of failing at once, so one run reports each dialog whose
  // picture differs.
  std::vector<std::string> failures;
  int frames = 0;
  // No answers are installed. The watcher captures the open window before the dialog is cancelled,
  // and the kind's name selects the golden image.
  SetCommonDialogWatcher([&](HWND dialog, AnswerKind kind, const std::string&) {
    const std::string name = std::string("dialog_") + DialogKindName(kind);
    ::testing::AssertionResult matched = testing::MatchesGolden(name, testing::ReadWindow(dialog));
    ++frames;
    if (!matched) failures.push_back(name + ": " + matched.message());
  });
  COLORREF custom[16] = {0x0000FF, 0x00FF00};
  CHOOSECOLORA cc{kChooseColorSize32, nullptr, nullptr, 0x808000, custom, CC_RGBINIT, 0, nullptr, nullptr};
  ChooseColorA(&cc);
  LOGFONTA lf{};
  // The starting values here and below are part of the pictures; changing one means making that
  // golden image anew.
  std::strcpy(lf.lfFaceName, "Arial");
  lf.lfHeight = -16;
  CHOOSEFONTA cf{};
  cf.lStructSize = kChooseFontSize32;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  ChooseFontA(&cf);
  FileDialogRun open(0), save(OFN_HIDEREADONLY);
  std::strcpy(save.buffer, "report.txt");
  GetOpenFileNameA(&open.ofn);
  GetSaveFileNameA(&save.ofn);
  PRINTDLGA pd{};
  pd.lStructSize = kPrintDlgSize32;
  pd.nMinPage = 1;
  pd.nMaxPage = 9;
  pd.nFromPage = 2;
  pd.nToPage = 3;
  pd.nCopies = 2;
  // Starts on Pages with 2 to 3 filled in, and Selection greyed, so the frame covers both a
  // checked and a disabled radio button.
  pd.Flags = PD_PAGENUMS | PD_NOSELECTION;
  PrintDlgA(&pd);
  pd.Flags = PD_PRINTSETUP;
  PrintDlgA(&pd);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  BROWSEINFOA bi{};
  bi.lpszTitle = "Choose directory";
  bi.lpfn = [](HWND window, UINT message, LPARAM, LPARAM) {
    // The 1 says that the selection is given as a path string and not as an item list.
    if (message == BFFM_INITIALIZED) SendMessage(window, BFFM_SETSELECTIONA, 1, reinterpret_cast<LPARAM>("S:\\docs"));
    return 0;
  };
  SHBrowseForFolderA(&bi);
  // Colour, font, open, save, print, print setup and folder. The count catches a dialog that did
  // not reach the watcher and so could not report a mismatch.
  EXPECT_EQ(frames, 7);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

}  // namespace
}  // namespace platform::dialogs
