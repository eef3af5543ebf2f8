// The decoded image of an image-bank element for the members that take one (cursors, shapes, tray
// icons): the element stays loaded while the object lives.
#pragma once

#include <cstdint>

#include "engine/services/app_container.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"

class BankImage {
 public:
  explicit BankImage(CElement* element) {
    if (element == nullptr || element->GetBank() == nullptr || element->GetBank()->GetType() != BANK_TYPE_IMAGE) return;
    m_bank = element->GetBank();
    m_index = element->GetIndex();
    if (!m_bank->LoadElement(m_index, 0)) {
      m_bank = nullptr;
      m_failed = true;
      return;
    }
    auto image = GetSurfaceClassServices().elementImage;
    m_pixels = image != nullptr ? image(element) : nullptr;
    if (m_pixels != nullptr && !m_pixels->IsValid()) m_pixels = nullptr;
    m_failed = m_pixels == nullptr;
  }
  ~BankImage() {
    if (m_bank != nullptr) m_bank->UnloadElement(m_index);
  }
  BankImage(const BankImage&) = delete;
  BankImage& operator=(const BankImage&) = delete;
  // Null when the element is no image or does not load.
  cSurfaceHandle* Pixels() const { return m_pixels; }
  // An image element that did not load.
  bool Failed() const { return m_failed; }

 private:
  CBank* m_bank = nullptr;
  std::int32_t m_index = -1;
  cSurfaceHandle* m_pixels = nullptr;
  bool m_failed = false;
};
