/*
 * Gives scripts a resizable byte buffer that can be loaded, saved, searched, copied and read or
 * written as typed values. The interpreter creates an object through the registered entry, and
 * script calls then reach CallMember, which picks the operation by id and puts any answer in the
 * result cell. Arguments come from the running interpreter, not as C++ parameters. The operations
 * share one block, its size and a byte order; the typed getters and setters convert between that
 * order and the machine's. Checks that raise a script error count on RaiseError not returning.
 */
#include "system/binary_class.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "engine/foundation/byte_order.h"
#include "engine/foundation/file_handles.h"
#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/memory.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/binary_members.h"
#include "engine/services/app_container.h"
#include "engine/foundation/script_errors.h"

namespace {

constexpr int kMachineOrder = BYTE_ORDER_LITTLE_ENDIAN;

// Only constructs the object; Construct later reads the script's arguments and calls Create. Gives
// null when memory runs out.
CIBaseClassImpl* MakeBinaryObject(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIBinary(interpreter, descriptor);
}

template <std::int32_t Value>
void IntConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(Value);
}

// Position matters here: the table is registered with one first id and a count, so reordering the
// entries would change which constant an id answers.
const StaticMemberFunction kStatics[] = {
    &IntConstant<BYTE_ORDER_LITTLE_ENDIAN>,
    &IntConstant<BYTE_ORDER_BIG_ENDIAN>,
    &IntConstant<BYTE_ORDER_HALVES_SWAPPED>,
};

// The orders of a Binary are always valid ones, so a conversion never refuses.
template <class T, bool (*Convert)(T, int, int, T*)>
T Converted(T value, int from, int to) {
  T out = value;
  Convert(value, from, to, &out);
  return out;
}

// Reals count as numbers too, so an offset or size may be given as either kind; IntegerArgument
// then takes its integer value.
bool IsNumber(const CValue* value) {
  return value->GetKind() == ValueKind::Integer || value->GetKind() == ValueKind::Real;
}

// The width of each typed getter and setter.
std::int32_t WidthOf(BinaryMember member) {
  switch (member) {
    case BinaryMember::GetWord: case BinaryMember::SetWord: return 2;
    case BinaryMember::GetLong: case BinaryMember::SetLong: case BinaryMember::GetFloat: case BinaryMember::SetFloat: return 4;
    case BinaryMember::GetDouble: case BinaryMember::SetDouble: return 8;
    // Covers the byte and char members. The string members also land here, but Get and Set handle
    // them before the width is used.
    default: return 1;
  }
}

}  // namespace

CIBinary::CIBinary(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

// For native code that needs a Binary: it calls Create directly instead of Construct, so the
// arguments of the script call in progress are not mistaken for a source to load. The caller must
// check for null.
CIBinary* CIBinary::Make(CInterpretor& interpreter) {
  auto* binary = new (std::nothrow) CIBinary(interpreter, interpreter.GetClassDescriptor(kClassBinary));
  if (binary != nullptr) binary->Create();
  return binary;
}

// The object deletes itself last, so no member may be touched after this call.
void CIBinary::Destroy() {
  CIBaseClassImpl::Destroy();
  FreeData();
  delete this;
}

void CIBinary::FreeData() {
  FreeMemory(&m_block);
  m_size = 0;
}

// The old data is dropped first, so a null answer, for a size of 0 or less or for lack of memory,
// does not mean that the previous bytes are still there.
std::uint8_t* CIBinary::AllocateData(std::int32_t size) {
  FreeData();
  if (size <= 0 || !AllocMemory(static_cast<std::size_t>(size), &m_block)) return nullptr;
  m_size = size;
  return m_block;
}

// The old block is freed before the copy, so the bytes must not point into this Binary's own data.
// An empty view succeeds and leaves the Binary empty.
bool CIBinary::Assign(std::string_view bytes) {
  FreeData();
  if (bytes.empty()) return true;
  if (!AllocMemory(bytes.size(), &m_block)) return false;
  std::memcpy(m_block, bytes.data(), bytes.size());
  m_size = static_cast<std::int32_t>(bytes.size());
  return true;
}

void CIBinary::Construct() {
  // LoadData's answer is not used: a source that cannot be opened still yields an object, while a
  // wrong argument raises an error.
  if (m_run.GetArgumentCount() > 0) LoadData();
  Create();
}

std::int32_t CIBinary::IntegerArgument(std::int32_t index) {
  const CValue* value = m_run.GetArgument(index);
  if (!IsNumber(value)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  return value->GetInt();
}

void CIBinary::RequireArguments(std::int32_t count) {
  if (m_run.GetArgumentCount() != count) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
}

// The sum is made in 64 bits so that an offset near the 32-bit limit cannot wrap round and pass.
// With 10 bytes and a width of 4, offset 6 fits (6 + 4 = 10) and offset 7 does not.
bool CIBinary::InRange(std::int32_t offset, std::int32_t width) const {
  return offset >= 0 && m_block != nullptr && static_cast<std::int64_t>(offset) + width <= m_size;
}

// Never shrinks, and does not set the added bytes; CopyData fills the ones it leaves uncovered.
// The block goes through a local pointer so that the members change only on success.
bool CIBinary::Grow(std::int32_t size) {
  if (size <= m_size) return true;
  void* block = m_block;
  if (!ReallocMemory(static_cast<std::size_t>(size), &block)) return false;
  m_block = static_cast<std::uint8_t*>(block);
  m_size = size;
  return true;
}

// Answers 1 when the requested range was read, 0 when the source could not be opened or read. A
// range that is empty after clipping also answers 1 and leaves the Binary empty.
std::int32_t CIBinary::LoadData() {
  if (m_run.GetArgumentCount() == 0) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  m_run.SelectScriptModule();
  const CValue* source = m_run.GetArgument(0);
  std::unique_ptr<CInputStream> stream;
  // A binary bank element takes precedence over a resource or file of the same name. The source
  // need not be a string for this lookup, which is why its kind is checked only in the other
  // branch.
  if (CElement* element = m_run.FindBankElement(*source, BANK_TYPE_BINARY, 0);
      element != nullptr && element->GetBank() != nullptr && element->GetBank()->GetType() == BANK_TYPE_BINARY) {
    stream.reset(element->OpenData(0));
  } else {
    if (source->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    const char* name = source->GetStringOrEmpty();
    // With a container the name is resolved by the container alone; the file system is tried
    // directly only when there is none.
    if (CAppContainer* container = m_run.GetContainer()) {
      stream.reset(container->OpenResource(name, 1, 0));
    } else {
      auto file = std::make_unique<CFileInputStream>();
      if (file->OpenFile(name) == RESULT_OK) stream = std::move(file);
    }
  }
  // Nothing has been freed yet, so a source that does not open leaves the current data in place.
  if (!stream) return 0;
  const std::uint32_t length = stream->Size();
  std::uint32_t offset = 0;
  // Offset and count are clipped to the stream rather than refused. For 100 bytes, offset 90 and
  // count 50, the count becomes 10; a negative value acts as 0, and an offset of 200 becomes 100,
  // which leaves nothing to read.
  if (!m_run.IsArgumentMissing(1)) offset = static_cast<std::uint32_t>(std::max(0, IntegerArgument(1)));
  offset = std::min(offset, length);
  std::uint32_t count = length - offset;
  if (!m_run.IsArgumentMissing(2)) count = std::min(count, static_cast<std::uint32_t>(std::max(0, IntegerArgument(2))));
  // Freed only after the optional arguments were read, because a wrong one raises an error and the
  // old data should survive that.
  FreeData();
  // m_size is a signed 32-bit value, so a larger count could not be represented.
  if (count > 0x7FFFFFFFu) return 0;
  if (count > 0) {
    if (!AllocMemory(count, &m_block)) return 0;
    m_size = static_cast<std::int32_t>(count);
    if (stream->Seek(static_cast<std::int32_t>(offset), 0) != offset || stream->ReadExact(m_block, count) != RESULT_OK) {
      // A partial read is not kept: the Binary ends up empty instead of half filled.
      FreeData();
      return 0;
    }
  }
  return 1;
}

std::int32_t CIBinary::SaveData() {
  if (m_run.GetArgumentCount() == 0) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  if (m_run.GetArgument(0)->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  // Besides reporting the empty case, this keeps m_size - 1 from going below 0, which the clamp of
  // the block offset needs as a valid upper bound.
  if (m_block == nullptr || m_size == 0) m_run.RaiseError(ScriptError::NO_DATA);
  const char* name = m_run.GetStringArgument(0);
  const bool create = !m_run.IsArgumentMissing(1) && IntegerArgument(1) != 0;
  std::int64_t block_offset = m_run.IsArgumentMissing(2) ? 0 : IntegerArgument(2);
  std::int64_t file_offset = m_run.IsArgumentMissing(3) ? 0 : IntegerArgument(3);
  std::int64_t count = m_run.IsArgumentMissing(4) ? m_size : IntegerArgument(4);

  // With the create argument set, opening is skipped and the file is created at once. Otherwise an
  // existing file is opened for update, and one is created only if that fails.
  FileHandle file = create ? win::INVALID_HANDLE_VALUE : OpenFileHandle(name, FILE_OPEN_READ_WRITE);
  if (file == win::INVALID_HANDLE_VALUE) file = CreateFileHandle(name);
  if (file == win::INVALID_HANDLE_VALUE) return 0;
  // The block offset must be clamped before the count, whose limit depends on it. With 10 bytes,
  // offset 8 and count 5, the count becomes 2.
  block_offset = std::clamp<std::int64_t>(block_offset, 0, m_size - 1);
  count = std::clamp<std::int64_t>(count, 0, m_size - block_offset);
  const std::uint32_t length = GetFileLength(file);
  // The write starts at the file's end at the latest, so it never leaves a gap; an unknown length
  // counts as 0.
  file_offset = std::clamp<std::int64_t>(file_offset, 0, length == FILE_POSITION_ERROR ? 0 : length);
  bool written = SeekFileFromStart(file, static_cast<std::uint32_t>(file_offset)) != FILE_POSITION_ERROR &&
                 WriteFileBlock(file, m_block + block_offset, static_cast<std::uint32_t>(count)) == RESULT_OK;
  CloseFileHandle(file);
  // A failed or short write answers 0.
  return written ? 1 : 0;
}

// Moves bytes within the block without changing its size. Unlike CopyData it refuses a range that
// does not fit instead of clipping it: with 10 bytes, from 6 and count 5 reach 11 and answer 0.
std::int32_t CIBinary::MoveData() {
  RequireArguments(3);
  for (std::int32_t i = 0; i < 3; ++i) {
    if (m_run.IsArgumentMissing(i)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  if (m_block == nullptr || m_size == 0) return 0;
  const std::int32_t from = IntegerArgument(0);
  const std::int32_t to = IntegerArgument(1);
  const std::int32_t count = IntegerArgument(2);
  if (from < 0 || to < 0 || count < 0 || from >= m_size || to >= m_size) return 0;
  if (static_cast<std::int64_t>(from) + count > m_size || static_cast<std::int64_t>(to) + count > m_size) return 0;
  // The two ranges may overlap, which memmove allows and memcpy does not.
  std::memmove(m_block + to, m_block + from, static_cast<std::size_t>(count));
  return 1;
}

// Copies from this Binary into the one given as first argument, growing the target as needed. With
// 8 bytes here, from 5 and count 10, the count becomes 3; with to 6 and a target of 4 bytes, the
// target grows to 9, bytes 4 and 5 become 0 and bytes 6 to 8 receive the copy.
std::int32_t CIBinary::CopyData() {
  for (std::int32_t i = 0; i < 4; ++i) {
    if (m_run.IsArgumentMissing(i)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  const CValue* first = m_run.GetArgument(0);
  if (!first->IsObjectOfClass(kClassBinary)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  auto* target = static_cast<CIBinary*>(first->GetObject());
  const std::int32_t from = IntegerArgument(1);
  const std::int32_t to = IntegerArgument(2);
  std::int32_t count = IntegerArgument(3);
  if (from < 0 || from >= m_size || to < 0 || count < 0) return 0;
  count = std::min(count, m_size - from);
  const std::int64_t end = static_cast<std::int64_t>(to) + count;
  if (end > 0x7FFFFFFF) return 0;
  // Must be read before Grow, which overwrites the target's size; the gap to clear starts here.
  const std::int32_t old_size = target->m_size;
  if (!target->Grow(static_cast<std::int32_t>(end))) return 0;
  // The bytes between the target's old end and the copy are set, never left undefined.
  if (to > old_size) std::memset(target->m_block + old_size, 0, static_cast<std::size_t>(to - old_size));
  // The target may be this same Binary. Both block pointers are read after Grow, so a moved block
  // is followed, and memmove copes with overlapping ranges.
  if (count > 0) std::memmove(target->m_block + to, m_block + from, static_cast<std::size_t>(count));
  return 1;
}

// Answers the offset of the first match at or after the start, counted from the beginning of the
// block, or -1. An empty pattern never matches.
std::int32_t CIBinary::Find() {
  const CValue* first = m_run.GetArgument(0);
  if (!first->IsObjectOfClass(kClassBinary)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const auto* pattern = static_cast<const CIBinary*>(first->GetObject());
  std::int32_t start = m_run.IsArgumentMissing(1) ? 0 : IntegerArgument(1);
  if (start < 0 || m_size == 0 || pattern->m_size == 0) return -1;
  if (static_cast<std::int64_t>(start) + pattern->m_size > m_size) return -1;
  const std::uint8_t* end = m_block + m_size;
  for (const std::uint8_t* at = m_block + start; at + pattern->m_size <= end;) {
    // The search jumps to the next byte equal to the pattern's first one and compares the whole
    // pattern only there.
    const void* hit = std::memchr(at, pattern->m_block[0], static_cast<std::size_t>(end - at));
    if (hit == nullptr) return -1;
    const auto* candidate = static_cast<const std::uint8_t*>(hit);
    if (candidate + pattern->m_size > end) return -1;
    if (std::memcmp(candidate, pattern->m_block, static_cast<std::size_t>(pattern->m_size)) == 0) {
      return static_cast<std::int32_t>(candidate - m_block);
    }
    // Advances one byte, not a pattern length, so overlapping candidates are tried: for "ab" in
    // "aab", offset 0 fails and offset 1 matches.
    at = candidate + 1;
  }
  return -1;
}

// Reading outside the data is not an error: GetString answers an empty string, and the other
// getters, GetChar and the real ones included, answer the integer 0.
void CIBinary::Get(BinaryMember member) {
  RequireArguments(1);
  const std::int32_t offset = IntegerArgument(0);
  CValue* result = m_run.ResultCell();
  const std::int32_t width = WidthOf(member);
  if (member == BinaryMember::GetString) {
    if (offset < 0 || offset >= m_size || m_block == nullptr) {
      result->SetString("");
      return;
    }
    const auto* start = reinterpret_cast<const char*>(m_block + offset);
    // The text may run to the end of the block without a zero byte, so the length is bounded and a
    // terminated copy is made for SetString.
    const std::size_t n = strnlen(start, static_cast<std::size_t>(m_size - offset));
    result->SetString(std::string(start, n).c_str());
    return;
  }
  if (!InRange(offset, width)) {
    result->SetInt(0);
    return;
  }
  const std::uint8_t* at = m_block + offset;
  switch (member) {
    case BinaryMember::GetWord: {
      std::uint16_t v;
      // The bytes are copied out because an offset need not be aligned for the type. The bytes
      // 0x12 0x34 in big-endian order give 0x1234, that is 4660; the unsigned type keeps the
      // answer within 0 to 65535.
      std::memcpy(&v, at, 2);
      result->SetInt(Converted<std::uint16_t, &TryConvertByteOrder16>(v, m_order, kMachineOrder));
      return;
    }
    case BinaryMember::GetLong: {
      std::uint32_t v;
      std::memcpy(&v, at, 4);
      result->SetInt(static_cast<std::int32_t>(Converted<std::uint32_t, &TryConvertByteOrder32>(v, m_order, kMachineOrder)));
      return;
    }
    case BinaryMember::GetByte:
      result->SetInt(*at);
      return;
    case BinaryMember::GetChar: {
      const char text[2] = {static_cast<char>(*at), '\0'};
      result->SetString(text);
      return;
    }
    case BinaryMember::GetDouble: {
      double v;
      std::memcpy(&v, at, 8);
      result->SetFloat(Converted<double, &TryConvertByteOrderDouble>(v, m_order, kMachineOrder));
      return;
    }
    default: {
      float v;
      std::memcpy(&v, at, 4);
      result->SetFloat(Converted<float, &TryConvertByteOrderFloat>(v, m_order, kMachineOrder));
      return;
    }
  }
}

// Stricter than Get: apart from a string set on an empty Binary, which is ignored, an offset
// outside the data raises an error. No setter enlarges the block.
void CIBinary::Set(BinaryMember member) {
  RequireArguments(2);
  const std::int32_t offset = IntegerArgument(0);
  const CValue* value = m_run.GetArgument(1);
  if (member == BinaryMember::SetString) {
    if (m_block == nullptr || m_size == 0) return;
    if (offset < 0 || offset >= m_size || value->GetKind() != ValueKind::String) {
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    }
    const char* text = value->GetStringOrEmpty();
    const std::size_t length = std::strlen(text);
    if (length == 0) return;
    // The text is cut to the room left and its last byte is always 0. With 3 bytes left, "abcd" is
    // stored as "ab" and a zero.
    const std::size_t n = std::min(length + 1, static_cast<std::size_t>(m_size - offset));
    std::memcpy(m_block + offset, text, n);
    m_block[offset + n - 1] = 0;
    return;
  }
  if (member == BinaryMember::SetChar) {
    if (!InRange(offset, 1) || value->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    const char* text = value->GetStringOrEmpty();
    // An empty string writes nothing, so SetChar cannot be used to store a zero byte.
    if (text[0] != '\0') m_block[offset] = static_cast<std::uint8_t>(text[0]);
    return;
  }
  const bool real = member == BinaryMember::SetDouble || member == BinaryMember::SetFloat;
  // The real setters accept only a Real, so an Integer is refused; the integer setters take either
  // kind.
  if (!InRange(offset, WidthOf(member)) || (real ? value->GetKind() != ValueKind::Real : !IsNumber(value))) {
    m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  std::uint8_t* at = m_block + offset;
  switch (member) {
    case BinaryMember::SetWord: {
      const std::uint16_t v = Converted<std::uint16_t, &TryConvertByteOrder16>(static_cast<std::uint16_t>(value->GetInt()), kMachineOrder, m_order);
      std::memcpy(at, &v, 2);
      return;
    }
    case BinaryMember::SetLong: {
      const std::uint32_t v = Converted<std::uint32_t, &TryConvertByteOrder32>(static_cast<std::uint32_t>(value->GetInt()), kMachineOrder, m_order);
      std::memcpy(at, &v, 4);
      return;
    }
    case BinaryMember::SetByte:
      *at = static_cast<std::uint8_t>(value->GetInt());
      return;
    case BinaryMember::SetDouble: {
      const double v = Converted<double, &TryConvertByteOrderDouble>(value->GetFloat(), kMachineOrder, m_order);
      std::memcpy(at, &v, 8);
      return;
    }
    default: {
      const float v = Converted<float, &TryConvertByteOrderFloat>(static_cast<float>(value->GetFloat()), kMachineOrder, m_order);
      std::memcpy(at, &v, 4);
      return;
    }
  }
}

// Members without an answer, such as FreeData and the setters, leave the result cell as it was,
// and so does an unknown id.
void CIBinary::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  const auto member = static_cast<BinaryMember>(member_id);
  switch (member) {
    case BinaryMember::LoadData:
      result->SetInt(LoadData());
      return;
    case BinaryMember::SaveData:
      result->SetInt(SaveData());
      return;
    case BinaryMember::AllocateData: {
      RequireArguments(1);
      const std::int32_t size = IntegerArgument(0);
      // The size is read first, so a wrong argument keeps the data; after that the old block goes,
      // even when the size is negative and the answer is 0.
      FreeData();
      if (size > 0 && AllocMemory(static_cast<std::size_t>(size), &m_block)) {
        m_size = size;
        result->SetInt(1);
      } else {
        result->SetInt(size == 0 ? 1 : 0);
      }
      return;
    }
    case BinaryMember::FreeData:
      FreeData();
      return;
    case BinaryMember::ReSizeData: {
      RequireArguments(1);
      const std::int32_t size = IntegerArgument(0);
      // Unlike AllocateData, a negative size leaves the data alone.
      if (size < 0) {
        result->SetInt(0);
        return;
      }
      if (size == 0) {
        // The released block is not kept: the Binary is empty.
        FreeData();
        result->SetInt(1);
        return;
      }
      void* block = m_block;
      if (!ReallocMemory(static_cast<std::size_t>(size), &block)) {
        result->SetInt(0);
        return;
      }
      m_block = static_cast<std::uint8_t*>(block);
      m_size = size;
      result->SetInt(1);
      return;
    }
    case BinaryMember::GetDataSize:
      result->SetInt(m_size);
      return;
    case BinaryMember::GetWord: case BinaryMember::GetLong: case BinaryMember::GetByte: case BinaryMember::GetChar:
    case BinaryMember::GetDouble: case BinaryMember::GetFloat: case BinaryMember::GetString:
      Get(member);
      return;
    case BinaryMember::SetWord: case BinaryMember::SetLong: case BinaryMember::SetByte: case BinaryMember::SetChar:
    case BinaryMember::SetDouble: case BinaryMember::SetFloat: case BinaryMember::SetString:
      Set(member);
      return;
    case BinaryMember::SetByteOrdering: {
      // Without an argument the order returns to the machine's own. Stored bytes are not
      // rearranged; only later typed reads and writes are affected.
      if (m_run.IsArgumentMissing(0)) {
        m_order = kMachineOrder;
        return;
      }
      const std::int32_t order = IntegerArgument(0);
      // Keeps m_order among the valid orders, which Converted depends on because it ignores the
      // conversion's answer.
      if (!IsValidByteOrder(order)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      m_order = order;
      return;
    }
    case BinaryMember::GetByteOrdering:
      result->SetInt(m_order);
      return;
    case BinaryMember::MoveData:
      result->SetInt(MoveData());
      return;
    case BinaryMember::CopyData:
      result->SetInt(CopyData());
      return;
    case BinaryMember::GetByteSize: case BinaryMember::GetCharSize:
      result->SetInt(1);
      return;
    case BinaryMember::GetWordSize:
      result->SetInt(2);
      return;
    case BinaryMember::GetLongSize: case BinaryMember::GetFloatSize:
      result->SetInt(4);
      return;
    case BinaryMember::GetDoubleSize:
      result->SetInt(8);
      return;
    case BinaryMember::GetStringSize:
      // The terminating zero is counted, so "abc" gives 4 and a missing argument 1.
      result->SetInt(m_run.IsArgumentMissing(0) ? 1 : static_cast<std::int32_t>(std::strlen(m_run.GetStringArgument(0)) + 1));
      return;
    case BinaryMember::IsEqual: {
      const CValue* other_value = m_run.GetArgument(0);
      if (!other_value->IsObjectOfClass(kClassBinary)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      const auto* other = static_cast<const CIBinary*>(other_value->GetObject());
      // Sizes are compared first, so memcmp stays within both blocks, and two empty Binaries are
      // equal without it. The byte orders are not compared.
      result->SetInt(other->m_size == m_size &&
                             (m_size == 0 || std::memcmp(other->m_block, m_block, static_cast<std::size_t>(m_size)) == 0)
                         ? 1
                         : 0);
      return;
    }
    case BinaryMember::Find:
      result->SetInt(Find());
      return;
    default:
      return;
  }
}

void RegisterBinaryClass() {
  ScriptClassEntry entry;
  entry.create = &MakeBinaryObject;
  entry.firstStaticId = kBinaryFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassBinary, entry);
}
