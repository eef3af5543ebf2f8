/*
 * Carries out the Math members of the script language: CallMember picks the operation by member
 * id, reads the arguments from the running interpreter and leaves the answer in its result cell.
 * Abs and MinMax work on whole cells because their answer keeps the kind of the argument where it
 * can, while the other calculations go through plain numbers. The random generator is the state
 * kept between calls; Create seeds it, SetRandom reseeds it and Random draws from it.
 */
#include "engine/classes/math_class.h"

#include <cmath>
#include <ctime>
#include <new>

#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/classes/math_functions.h"
#include "engine/members/math_members.h"

namespace {

// Gives null when memory runs out, as the allocation does not throw.
CIBaseClassImpl* MakeMath(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIMath(interpreter, descriptor);
}

}  // namespace

CIMath::CIMath(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

// The clock counts whole seconds, so two objects created within the same second start from the
// same seed. Scripts that need a repeatable sequence set their own through SetRandom.
std::int32_t CIMath::Create() {
  m_random.Seed(static_cast<std::int32_t>(std::time(nullptr)));
  return 0;
}

// Raises BAD_ARGUMENT when the argument reads as the MISSING_FLOAT marker. An ordinary NaN equals
// nothing, so it passes through, and IsNotAFloatNumber depends on that.
double CIMath::RequiredFloat(std::int32_t index) {
  const double value = m_run.GetFloatArgument(index);
  if (value == MISSING_FLOAT) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  return value;
}

// An integer stays an integer and a string becomes a real: -5 gives 5, the text "-2.5" gives 2.5.
// Other kinds are returned unchanged.
void CIMath::Abs() {
  // The argument cell is the caller's copy, so the member works on a copy of its own.
  CValue value(m_run.Services());
  value.Assign(*m_run.GetArgument(0));
  switch (value.GetKind()) {
    case ValueKind::Integer: {
      const std::int32_t n = value.GetInt();
      // The smallest integer has no positive counterpart and stays as it is.
      if (n < 0 && n != INT32_MIN) value.SetInt(-n);
      break;
    }
    case ValueKind::String:
      value.ConvertToFloat();
      value.SetFloat(std::fabs(value.GetFloat()));
      break;
    case ValueKind::Real:
      value.SetFloat(std::fabs(value.GetFloat()));
      break;
    default:
      break;
  }
  m_run.ResultCell()->Assign(value);
}

// Compares the two arguments as reals but returns the chosen cell with its own kind, so the
// maximum of integer 3 and real 2.5 is the integer 3. When neither is smaller, as with equal
// values or a NaN, Max returns the second argument and Min the first.
void CIMath::MinMax(bool maximum) {
  for (std::int32_t i = 0; i < 2; ++i) {
    const ValueKind kind = m_run.GetArgument(i)->GetKind();
    if (m_run.IsArgumentMissing(i) || kind == ValueKind::Object || kind == ValueKind::Function)
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  const CValue* a = m_run.GetArgument(0);
  const CValue* b = m_run.GetArgument(1);
  const bool b_smaller = b->GetFloat() < a->GetFloat();
  const CValue* answer = maximum ? (b_smaller ? a : b) : (b_smaller ? b : a);
  CValue copy(m_run.Services());
  copy.Assign(*answer);
  m_run.ResultCell()->Assign(copy);
}

// SetRandom and unknown ids leave the result cell untouched.
void CIMath::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<MathMember>(member_id)) {
    case MathMember::Abs:
      Abs();
      return;
    case MathMember::Asin:
      result->SetFloat(MathAsin(m_run.GetFloatArgument(0)));
      return;
    case MathMember::Atan:
      result->SetFloat(std::atan(m_run.GetFloatArgument(0)));
      return;
    case MathMember::Ceil:
      result->SetFloat(std::ceil(m_run.GetFloatArgument(0)));
      return;
    case MathMember::Cos:
      result->SetFloat(MathCos(m_run.GetFloatArgument(0)));
      return;
    case MathMember::Exp:
      result->SetFloat(std::exp(m_run.GetFloatArgument(0)));
      return;
    case MathMember::Floor:
      result->SetFloat(std::floor(m_run.GetFloatArgument(0)));
      return;
    // Zero gives minus infinity and a negative number NaN; both reach the script as values, which
    // it can test with IsFloatFinite.
    case MathMember::Log:
      result->SetFloat(std::log(m_run.GetFloatArgument(0)));
      return;
    case MathMember::Max:
      MinMax(true);
      return;
    case MathMember::Min:
      MinMax(false);
      return;
    case MathMember::Pow: {
      // Separate statements fix the order of the checks; C++ leaves the evaluation order of call
      // arguments open.
      const double x = RequiredFloat(0);
      const double y = RequiredFloat(1);
      result->SetFloat(std::pow(x, y));
      return;
    }
    // The kind of the result depends on the call: a real without arguments, an integer with one.
    case MathMember::Random:
      if (m_run.GetArgumentCount() == 0) {
        result->SetFloat(m_random.NextReal());
      } else {
        result->SetInt(m_random.NextInt(m_run.GetIntArgument(0)));
      }
      return;
    // Round answers with an integer, whereas Ceil and Floor answer with reals.
    case MathMember::Round:
      result->SetInt(MathRound(m_run.GetFloatArgument(0)));
      return;
    case MathMember::Sin:
      result->SetFloat(MathSin(m_run.GetFloatArgument(0)));
      return;
    case MathMember::Sqrt:
      result->SetFloat(std::sqrt(m_run.GetFloatArgument(0)));
      return;
    case MathMember::Tan:
      result->SetFloat(MathTan(m_run.GetFloatArgument(0)));
      return;
    case MathMember::Pi:
      result->SetFloat(MATH_PI);
      return;
    // Arguments outside -1 to 1 give NaN.
    case MathMember::Acos:
      result->SetFloat(std::acos(m_run.GetFloatArgument(0)));
      return;
    case MathMember::IsFloatFinite:
      result->SetInt(std::isfinite(RequiredFloat(0)) ? 1 : 0);
      return;
    case MathMember::IsNotAFloatNumber:
      result->SetInt(std::isnan(RequiredFloat(0)) ? 1 : 0);
      return;
    case MathMember::SetRandom:
      m_random.Seed(m_run.GetIntArgument(0));
      return;
    case MathMember::GetRadian:
      result->SetFloat(MathDegreesToRadians(RequiredFloat(0)));
      return;
    case MathMember::GetDegree:
      result->SetFloat(MathRadiansToDegrees(RequiredFloat(0)));
      return;
    // The y coordinate comes first, as in std::atan2: (1, 0) gives about 1.5708, a quarter turn,
    // and (0, 1) gives 0.
    case MathMember::Atan2: {
      const double y = RequiredFloat(0);
      const double x = RequiredFloat(1);
      result->SetFloat(std::atan2(y, x));
      return;
    }
    default:
      return;
  }
}

// MakeMath is local to its namespace, so this entry is how the interpreter gets to create the
// class.
void RegisterMathClass() {
  ScriptClassEntry entry;
  entry.create = &MakeMath;
  entry.firstStaticId = kMathFirstStaticId;
  RegisterScriptClass(kClassMath, entry);
}
