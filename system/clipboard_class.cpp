/*
 * Gives scripts access to the system clipboard for text, images, sounds and Binary blocks.
 * CallMember picks the member, and each reading member stores an empty result first, so that any
 * early return leaves a defined value. It then tests the format, opens the clipboard and locks the
 * data just while it is copied or converted. Images, sounds and objects other than Binary go
 * through the shared hooks, and a null hook switches that conversion off. The code relies on
 * RaiseError not returning to its caller.
 */
#include "system/clipboard_class.h"

#include <cstring>
#include <new>
#include <string_view>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/clipboard_members.h"
#include "platform/system/clipboard.h"
#include "system/binary_class.h"

namespace {

// Built on first use, so the hooks can be set whatever the order in which static objects of
// different source files are initialised.
ClipboardObjectHooks& Hooks() {
  static ClipboardObjectHooks hooks;
  return hooks;
}

CIBaseClassImpl* MakeClipboard(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIClipboard(interpreter, descriptor);
}

// SetClipboardData requires memory allocated as moveable.
constexpr win::UINT kBlockFlags = win::GMEM_MOVEABLE | win::GMEM_DDESHARE;

// The clipboard, open for the length of one member; closed however the member ends.
class OpenClipboard {
 public:
  // Opening fails while another program holds the clipboard, so callers must test IsOpen before
  // going on.
  OpenClipboard() : m_open(win::OpenClipboard(nullptr) != 0) {}
  ~OpenClipboard() {
    if (m_open) win::CloseClipboard();
  }
  // A copy would close the clipboard a second time.
  OpenClipboard(const OpenClipboard&) = delete;
  OpenClipboard& operator=(const OpenClipboard&) = delete;
  bool IsOpen() const { return m_open; }

 private:
  bool m_open;
};

// A block locked for reading; unlocked however the reading ends.
class LockedBlock {
 public:
  // A null handle or a failed lock gives null bytes and size 0. Declare it after the OpenClipboard
  // object: destruction runs in reverse, so the block is unlocked before the clipboard closes.
  explicit LockedBlock(win::HANDLE block) : m_block(block), m_bytes(block ? win::GlobalLock(block) : nullptr) {
    m_size = m_bytes ? win::GlobalSize(block) : 0;
  }
  ~LockedBlock() {
    if (m_bytes) win::GlobalUnlock(m_block);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  const void* Bytes() const { return m_bytes; }
  std::size_t Size() const { return m_size; }

 private:
  win::HANDLE m_block;
  void* m_bytes;
  std::size_t m_size = 0;
};

// Puts a copy of the bytes as the format's data, emptying the clipboard right before.
void PutBytes(win::UINT format, const void* bytes, std::size_t size) {
  // The clipboard must already be open in the caller.
  win::HGLOBAL block = win::GlobalAlloc(kBlockFlags, size);
  if (block == nullptr) return;
  // A moveable block of size 0 has no memory to lock, so an empty Binary skips the copy.
  if (size > 0) {
    void* target = win::GlobalLock(block);
    std::memcpy(target, bytes, size);
    win::GlobalUnlock(block);
  }
  win::EmptyClipboard();
  // On success the system owns the block and it must not be freed; on failure it still belongs to
  // this function.
  if (!win::SetClipboardData(format, block)) win::GlobalFree(block);
}

}  // namespace

void SetClipboardObjectHooks(const ClipboardObjectHooks& hooks) { Hooks() = hooks; }

CIClipboard::CIClipboard(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CIClipboard::Construct() { Create(); }

void CIClipboard::Destroy() {
  // The base part is shut down while the object still exists; after the delete no member may be
  // touched.
  CIBaseClassImpl::Destroy();
  delete this;
}

// Turns a format name into its number. Windows gives the same number for the same name in every
// program, which lets two programs exchange data by name. The result is 0 when registration fails,
// so callers test for that.
win::UINT CIClipboard::FormatArgument(std::int32_t index) {
  if (m_run.GetArgumentCount() <= index || m_run.IsArgumentMissing(index)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const CValue* name = m_run.GetArgument(index);
  if (name->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  return win::RegisterClipboardFormatA(name->GetStringOrEmpty());
}

void CIClipboard::PutData() {
  const std::int32_t count = m_run.GetArgumentCount();
  if (count < 1 || count > 2) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  const CValue* value = m_run.GetArgument(0);
  OpenClipboard clipboard;
  // A clipboard that cannot be opened or emptied ends the call without an error. Every branch
  // below, the hook's included, starts with it open and empty.
  if (!clipboard.IsOpen() || !win::EmptyClipboard()) return;
  if (value->GetKind() == ValueKind::String) {
    const char* text = value->GetStringOrEmpty();
    // The terminator is stored too, since CF_TEXT readers find the end by it: "abc" takes 4 bytes.
    PutBytes(win::CF_TEXT, text, std::strlen(text) + 1);
    return;
  }
  if (value->GetKind() == ValueKind::Object && value->IsObjectOfClass(kClassBinary)) {
    // The format name is required for a Binary alone; text has a fixed format.
    const win::UINT format = FormatArgument(1);
    if (format == 0) return;
    const auto* binary = static_cast<const CIBinary*>(value->GetObject());
    PutBytes(format, binary->GetData(), static_cast<std::size_t>(binary->GetSize()));
    return;
  }
  // Other objects are offered to the hook; if it is null or declines, the call ends in
  // BAD_ARGUMENT.
  if (value->GetKind() == ValueKind::Object && value->GetObject() != nullptr && Hooks().putObject != nullptr &&
      Hooks().putObject(m_run, value->GetObject())) {
    return;
  }
  m_run.RaiseError(ScriptError::BAD_ARGUMENT);
}

void CIClipboard::GetText() {
  CValue* result = m_run.ResultCell();
  result->SetString("");
  if (!win::IsClipboardFormatAvailable(win::CF_TEXT)) return;
  OpenClipboard clipboard;
  if (!clipboard.IsOpen()) return;
  LockedBlock block(win::GetClipboardData(win::CF_TEXT));
  if (block.Bytes() == nullptr) return;
  const auto* text = static_cast<const char*>(block.Bytes());
  // The block can be larger than the text or lack a terminator, so the search stops at its size. A
  // 16-byte block holding "abc" and a zero gives 3 characters. The temporary string adds the
  // terminator that SetString needs.
  result->SetString(std::string(text, strnlen(text, block.Size())).c_str());
}

void CIClipboard::GetImage() {
  CValue* result = m_run.ResultCell();
  result->SetInt(0);
  // A DIB is preferred because its bytes can be read in place; a plain bitmap is first turned into
  // the same packed form by a hook.
  const bool dib = win::IsClipboardFormatAvailable(win::CF_DIB) != 0;
  if ((!dib && !win::IsClipboardFormatAvailable(win::CF_BITMAP)) || Hooks().surfaceFromDib == nullptr) return;
  OpenClipboard clipboard;
  if (!clipboard.IsOpen()) return;
  platform::clipboard::DibLayout layout;
  CIBaseClassImpl* surface = nullptr;
  if (dib) {
    LockedBlock block(win::GetClipboardData(win::CF_DIB));
    if (!platform::clipboard::ReadPackedDib(block.Bytes(), block.Size(), &layout)) return;
    // Runs inside the block's scope, because the bytes are valid only while the lock is held.
    surface = Hooks().surfaceFromDib(m_run, block.Bytes(), layout);
  } else {
    std::vector<std::uint8_t> packed;
    if (Hooks().dibOfBitmap == nullptr || !Hooks().dibOfBitmap(win::GetClipboardData(win::CF_BITMAP), &packed)) return;
    if (!platform::clipboard::ReadPackedDib(packed.data(), packed.size(), &layout)) return;
    surface = Hooks().surfaceFromDib(m_run, packed.data(), layout);
  }
  if (surface != nullptr) result->SetObject(surface);
}

void CIClipboard::GetSound() {
  CValue* result = m_run.ResultCell();
  result->SetInt(0);
  if (!win::IsClipboardFormatAvailable(win::CF_WAVE) || Hooks().soundFromWave == nullptr) return;
  OpenClipboard clipboard;
  if (!clipboard.IsOpen()) return;
  LockedBlock block(win::GetClipboardData(win::CF_WAVE));
  platform::clipboard::WaveLayout layout;
  if (!platform::clipboard::ReadWaveImage(block.Bytes(), block.Size(), &layout)) return;
  // Passes the length found by ReadWaveImage, not the block's size, which may include padding.
  if (CIBaseClassImpl* sound = Hooks().soundFromWave(m_run, block.Bytes(), layout.image_length)) {
    result->SetObject(sound);
  }
}

void CIClipboard::GetBinary() {
  CValue* result = m_run.ResultCell();
  // Read before the clipboard is opened, so a bad name raises its error without holding it.
  const win::UINT format = FormatArgument(0);
  result->SetInt(0);
  if (format == 0 || !win::IsClipboardFormatAvailable(format)) return;
  OpenClipboard clipboard;
  if (!clipboard.IsOpen()) return;
  LockedBlock block(win::GetClipboardData(format));
  if (block.Bytes() == nullptr) return;
  CIBinary* binary = CIBinary::Make(m_run);
  if (binary == nullptr) m_run.RaiseError(ScriptError::NO_MEMORY);
  // Assign copies the bytes, so the Binary does not depend on the block once it is unlocked.
  if (!binary->Assign(std::string_view(static_cast<const char*>(block.Bytes()), block.Size()))) {
    // The object is not yet in the result cell, so it must be released here before the error
    // leaves the function.
    binary->Destroy();
    m_run.RaiseError(ScriptError::NO_MEMORY);
  }
  result->SetObject(binary);
}

void CIClipboard::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<ClipboardMember>(member_id)) {
    case ClipboardMember::HasText:
      // Asking for a format does not need the clipboard open, so the Has members answer even while
      // another program holds it.
      result->SetInt(win::IsClipboardFormatAvailable(win::CF_TEXT) ? 1 : 0);
      return;
    case ClipboardMember::HasImage:
      result->SetInt(win::IsClipboardFormatAvailable(win::CF_DIB) || win::IsClipboardFormatAvailable(win::CF_BITMAP) ? 1 : 0);
      return;
    case ClipboardMember::GetText:
      GetText();
      return;
    case ClipboardMember::GetImage:
      GetImage();
      return;
    case ClipboardMember::PutData:
      PutData();
      return;
    case ClipboardMember::HasSound:
      result->SetInt(win::IsClipboardFormatAvailable(win::CF_WAVE) ? 1 : 0);
      return;
    case ClipboardMember::GetSound:
      GetSound();
      return;
    case ClipboardMember::HasBinary: {
      const win::UINT format = FormatArgument(0);
      result->SetInt(format != 0 && win::IsClipboardFormatAvailable(format) ? 1 : 0);
      return;
    }
    case ClipboardMember::GetBinary:
      GetBinary();
      return;
    case ClipboardMember::Cleanup: {
      // The braces close the clipboard as soon as it is emptied. The result cell is left as it
      // was.
      OpenClipboard clipboard;
      if (clipboard.IsOpen()) win::EmptyClipboard();
      return;
    }
    default:
      return;
  }
}

void RegisterClipboardClass() {
  ScriptClassEntry entry;
  entry.create = &MakeClipboard;
  RegisterScriptClass(kClassClipboard, entry);
}
