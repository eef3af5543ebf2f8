// The player's exceptions: failures that must unwind several levels of calls.
//
// They are thrown by value and caught by reference (catch (const CQXException&)), so nothing is
// ever left to free and a failure to allocate the exception cannot arise. Code that keeps an
// exception beyond its catch copies it (CIError is copyable) or holds a heap copy in a
// std::unique_ptr; Delete releases such a heap copy.
#pragma once

#include <cstdint>

class CQXException {
 public:
  CQXException() = default;
  CQXException(const CQXException&) = default;
  CQXException& operator=(const CQXException&) = default;
  virtual ~CQXException();

  // Destroys a heap exception; null is ignored.
  static void Delete(CQXException* exception) { delete exception; }
  // 1 for the plain exceptions (this class and CQXIntException), 0 for the specific ones.
  virtual int IsGeneric() const { return 1; }
};

// An exception that carries one integer (the JPEG library's error exit throws one).
class CQXIntException : public CQXException {
 public:
  explicit CQXIntException(std::int32_t value) : m_value(value) {}
  std::int32_t Value() const { return m_value; }

 private:
  std::int32_t m_value;
};
