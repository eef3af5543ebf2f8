// CVyxObject: the base of every object of the network library. The script side keeps its wrapper
// in the user pointer and learns of the object's end through the destroy callback, which every
// destructor runs as its very last step.
#pragma once

class CVyxObject {
 public:
  using DestroyCallback = void (*)(CVyxObject* object);

  CVyxObject() = default;
  virtual ~CVyxObject() = default;
  CVyxObject(const CVyxObject&) = delete;
  CVyxObject& operator=(const CVyxObject&) = delete;

  void* GetUserPointer() const { return m_userPointer; }
  void SetUserPointer(void* pointer) { m_userPointer = pointer; }
  void SetDestroyCallback(DestroyCallback callback) { m_destroyCallback = callback; }

 protected:
  // Called by each most-derived destructor when its own clean-up is done.
  void RunDestroyCallback() {
    DestroyCallback callback = m_destroyCallback;
    m_destroyCallback = nullptr;
    if (callback != nullptr) callback(this);
  }

 private:
  void* m_userPointer = nullptr;
  DestroyCallback m_destroyCallback = nullptr;
};
