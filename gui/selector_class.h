// CISelector: the script class Selector. It runs the common dialogs for the script (colour, open
// and save, font, print and print setup, and the folder browser of ChooseDirectory) and keeps
// their results until the same dialog is confirmed again; it lists the installed fonts. The print
// dialog's device context is the Printer's (GetPrinterDC, ReleasePrinterDC). No script event runs
// while a dialog is open (ModalLoopScope).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/values/object_base.h"
#include "platform/base/gdi_types.h"
#include "platform/gdi/font_types.h"
#include "platform/window/window_types.h"

class CInterpretor;
class CIFont;
class SelectorFont;

class CISelector final : public CIBaseClassImpl {
 public:
  CISelector(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  ~CISelector() override;

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;

  // The print dialog's device context when a print dialog was confirmed, else null.
  win::HDC GetPrinterDC() const { return m_printFlag ? m_printerDC : nullptr; }
  // Deletes that context, forgets it and clears the print flag: DeleteDC's answer, 0 without one.
  std::int32_t ReleasePrinterDC();
  bool PrintToFile() const { return m_printToFile != 0; }
  const char* OutputName() const { return m_outputName; }

  static constexpr std::size_t kFileBufferSize = 4096;

 private:
  // The owner of a dialog and the index of the argument after the owner's place.
  win::HWND OwnerOfArguments(std::int32_t* next, bool fileDialog);
  win::HWND MainWindow();
  std::int32_t RunFileDialog(bool save);
  std::int32_t RunPrintDialog(bool setup);
  void ChooseFont();
  void AnswerSelectedFont();
  void ForgetFont();
  void AnswerFiles();
  std::string FolderAndFirst() const;
  bool ManyFiles() const;
  void ChooseDirectory();

  CInterpretor& m_run;
  win::COLORREF m_customColours[16] = {};
  win::COLORREF m_chosenColour = 0;
  std::int32_t m_colourFlag = 0;
  win::COLORREF m_fontColour = 0;
  win::LOGFONTA m_chosenFont{};
  // The Font made from the chosen font, held through the font layer's registry of containers,
  // which lets go of a Font that is deleted while it is held.
  std::unique_ptr<SelectorFont> m_fontObject;
  std::int32_t m_fontFlag = 0;
  std::int32_t m_fileFlag = 0;
  char m_file[kFileBufferSize] = {};
  char m_savedFile[kFileBufferSize] = {};
  std::int32_t m_printFlag = 0;
  win::HDC m_printerDC = nullptr;
  std::uint16_t m_fromPage = 0, m_toPage = 0, m_copies = 0;
  std::int32_t m_printToFile = 0;
  char m_outputName[260] = {};
};

// The companion of ChooseDirectory: the folder browser with its start folder and owner.
class FolderBrowser {
 public:
  // Copies the start folder (at most 260 characters) without its trailing backslashes; CoInitialize.
  void Open(const char* startFolder, win::HWND owner);
  // 1 when a folder path was obtained (Path()), 2 when cancelled or failed.
  std::int32_t Run(const char* title);
  // CoUninitialize.
  void Close();
  const char* Path() const { return m_path; }

 private:
  static int Callback(win::HWND dialog, win::UINT message, win::LPARAM item, win::LPARAM data);
  char m_path[261] = {};
  win::HWND m_owner = nullptr;
  bool m_open = false;
};

void RegisterSelectorClass();
