// CIMath: the built-in script class Math, a singleton whose members may be written bare
// (Sin(a) means Math.Sin(a)): arithmetic, trigonometry with exact quarter turns, rounding, tests
// on reals, angle conversion and the seeded random generator. It owns nothing but the generator
// and is never collected.
#pragma once

#include <cstdint>

#include "engine/classes/math_random.h"
#include "engine/values/object_base.h"

class CInterpretor;

class CIMath final : public CIBaseClassImpl {
 public:
  CIMath(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override { DestroyPlainObject(); }
  void Construct() override {}
  // Seeds the generator from the clock (seconds); the singleton is not numbered.
  std::int32_t Create() override;
  bool IsAlive() override { return true; }

  CMathRandom& Random() { return m_random; }

 private:
  // The argument as a real; error 14 when it is the missing-argument real.
  double RequiredFloat(std::int32_t index);
  void MinMax(bool maximum);
  void Abs();

  CInterpretor& m_run;
  CMathRandom m_random;
};

// Makes Math a class of every run (the singleton the run preparation creates).
void RegisterMathClass();
