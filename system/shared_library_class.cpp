/*
 * Loads a native library for a script object and calls its exported functions with arguments
 * converted according to a signature text. Load takes a binary bank element, which LoadFromBank
 * first writes to a temporary file, or a file name; CallFunction then looks a function up in
 * m_module and hands the converted arguments to platform::CallNativeFunction. Unload frees
 * m_module and deletes the file at m_tempPath, and it runs before another library takes their
 * place and when the object is destroyed. A failed load, look-up or call answers 0, while
 * unsuitable arguments raise script errors.
 */
#include "system/shared_library_class.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/foundation/file_handles.h"
#include "engine/foundation/input_stream.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/shared_library_members.h"
#include "engine/services/app_container.h"
#include "platform/system/native_call.h"
#include "platform/system/private_folders.h"
#include "system/binary_class.h"
#include "system/file_utilities.h"

namespace {

// Arguments 0 and 1 are the function name and the signature, so signature character k describes
// argument 2 + k.
constexpr std::int32_t kFirstCallArgument = 2;

CIBaseClassImpl* MakeSharedLibrary(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CISharedLibrary(interpreter, descriptor);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The bytes of a bank element; false when it cannot be read.
bool ReadElement(CElement* element, std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<CInputStream> stream(element->OpenData(0));
  if (!stream) return false;
  const std::uint32_t length = stream->Size();
  if (length > 0x7FFFFFFFu) return false;
  bytes.resize(length);
  // An empty element counts as read, without a call to ReadExact.
  return length == 0 || stream->ReadExact(bytes.data(), length) == RESULT_OK;
}

}  // namespace

CISharedLibrary::CISharedLibrary(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CISharedLibrary::Construct() {
  // The answer of Load is dropped here, so a script that passes the source to the constructor
  // learns of a failed load through IsLoaded.
  if (m_run.GetArgumentCount() > 0) Load();
  Create();
}

void CISharedLibrary::Destroy() {
  Unload();
  CIBaseClassImpl::Destroy();
  delete this;
}

// The module goes before its file because Windows does not delete a library file that is still
// loaded. Both fields are reset, so a second call does nothing.
void CISharedLibrary::Unload() {
  if (m_module != nullptr) win::FreeLibrary(m_module);
  m_module = nullptr;
  if (!m_tempPath.empty()) {
    DeletePath(m_tempPath.c_str());
    m_tempPath.clear();
  }
}

std::int32_t CISharedLibrary::LoadFromBank(CElement* element) {
  std::vector<std::uint8_t> bytes;
  if (!ReadElement(element, bytes)) return 0;
  char path[260];
  if (MakeTempFileName(nullptr, "DLL", path, "DLL", 1, 0) == 0) return 0;
  FileHandle file = OpenFileHandle(path, FILE_OPEN_WRITE);
  const bool written = file != win::INVALID_HANDLE_VALUE &&
                       WriteFileBlock(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())) == RESULT_OK;
  // Closed before the file is deleted or loaded, since an open write handle can block either.
  CloseFileHandle(file);
  if (!written) {
    DeletePath(path);
    return 0;
  }
  // The old library stays loaded until the new copy is written, so a failure above leaves it
  // usable. Setting m_tempPath before this call would make Unload delete the new file.
  Unload();
  m_tempPath = path;
  // A temporary folder that may not hold code: the same bytes load from memory instead.
  char folder[260];
  const std::uint32_t length = win::GetTempPath(sizeof folder, folder);
  const bool code_allowed = length > 0 && length < sizeof folder && platform::FolderAllowsCode(folder);
  m_module = code_allowed ? win::LoadLibraryA(path) : platform::LoadLibraryFromBytes(bytes.data(), bytes.size());
  return m_module != nullptr ? 1 : 0;
}

std::int32_t CISharedLibrary::Load() {
  if (m_run.GetArgumentCount() != 1) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  m_run.SelectScriptModule();
  const CValue* source = m_run.GetArgument(0);
  // The bank is tried first: a source that finds a binary element is not tried as a file name
  // afterwards, even when loading the element fails.
  if (CElement* element = m_run.FindBankElement(*source, BANK_TYPE_BINARY, 0);
      element != nullptr && element->GetBank() != nullptr && element->GetBank()->GetType() == BANK_TYPE_BINARY)
    return LoadFromBank(element);
  if (source->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const std::string name = source->GetStringOrEmpty();
  if (name.empty()) return 0;
  Unload();
  m_module = win::LoadLibraryA(name.c_str());
  return m_module != nullptr ? 1 : 0;
}

std::int32_t CISharedLibrary::CallFunction() {
  if (m_module == nullptr) return 0;
  if (m_run.GetArgumentCount() < 1 || m_run.GetArgument(0)->GetKind() != ValueKind::String)
    m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const std::string name = m_run.GetArgument(0)->GetStringOrEmpty();
  win::FARPROC function = win::GetProcAddress(m_module, name.c_str());
  if (function == nullptr) return 0;
  std::string signature;
  if (m_run.GetArgumentCount() >= 2 && !m_run.IsArgumentMissing(1)) {
    if (m_run.GetArgument(1)->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    signature = m_run.GetArgument(1)->GetStringOrEmpty();
  }

  // Texts live until the call returns; a deque-like reserve keeps their addresses still.
  std::vector<std::string> texts;
  // At most one text is added per signature character, so the vector never reallocates and the
  // pointers taken from c_str() stay valid.
  texts.reserve(signature.size());
  std::vector<platform::NativeArgument> arguments;
  const std::int32_t count = m_run.GetArgumentCount();
  for (std::size_t k = 0; k < signature.size(); ++k) {
    const std::int32_t index = kFirstCallArgument + static_cast<std::int32_t>(k);
    if (index >= count) break;
    // A missing argument is left out, not passed as zero, so later ones move up: signature "IDI"
    // without argument 3 passes just the two integers.
    if (m_run.IsArgumentMissing(index)) continue;
    platform::NativeArgument a;
    switch (Upper(signature[k])) {
      case 'B': {
        a.kind = platform::NativeArgument::Kind::kPointer;
        const CValue* value = m_run.GetArgument(index);
        if (value->GetKind() == ValueKind::Object) {
          if (auto* binary = dynamic_cast<CIBinary*>(value->GetObject())) a.pointer = binary->GetData();
        }
        break;
      }
      case 'D':
        a.kind = platform::NativeArgument::Kind::kDouble;
        a.real = m_run.GetFloatArgument(index);
        break;
      case 'F':
        a.kind = platform::NativeArgument::Kind::kFloat;
        a.single = m_run.GetSingleArgument(index);
        break;
      case 'I':
        a.kind = platform::NativeArgument::Kind::kInt32;
        a.integer = m_run.GetIntArgument(index);
        break;
      case 'S':
        a.kind = platform::NativeArgument::Kind::kPointer;
        texts.emplace_back(m_run.GetStringArgument(index));
        a.pointer = texts.back().c_str();
        break;
      default:
        // This continues the for loop, so an unknown letter still uses up its script argument.
        continue;  // not passed
    }
    arguments.push_back(a);
  }
  std::int32_t result = 0;
  // A call that could not be made gives the same answer as a function that returned 0.
  if (!platform::CallNativeFunction(function, arguments, result)) return 0;
  return result;
}

void CISharedLibrary::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<SharedLibraryMember>(member_id)) {
    case SharedLibraryMember::Load:
      result->SetInt(Load());
      return;
    case SharedLibraryMember::Unload:
      Unload();
      return;
    case SharedLibraryMember::CallFunction:
      result->SetInt(CallFunction());
      return;
    case SharedLibraryMember::IsLoaded:
      result->SetInt(m_module != nullptr ? 1 : 0);
      return;
    default:
      return;
  }
}

void RegisterSharedLibraryClass() {
  ScriptClassEntry entry;
  entry.create = &MakeSharedLibrary;
  RegisterScriptClass(kClassSharedLibrary, entry);
}
