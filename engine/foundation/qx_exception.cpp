/*
 * Defines the exception base's virtual destructor out of line.
 */
#include "engine/foundation/qx_exception.h"

CQXException::~CQXException() = default;
