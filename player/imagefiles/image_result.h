// The result codes of the image reader, the writer and the format filters (0 is success).
#pragma once

enum ImageResult : int {
  IMAGE_OK = 0,
  IMAGE_NO_MEMORY = 1,
  IMAGE_CANNOT_CREATE = 3,       // Save cannot create the file
  IMAGE_WRITE_FAILED = 4,
  IMAGE_NOT_RECOGNISED = 5,      // no filter claims the stream, or its header is not of the format
  IMAGE_BAD_HEADER_VALUE = 6,    // a header field holds a value the filter does not support
  IMAGE_NO_STREAM = 7,
  IMAGE_CANNOT_DO = 8,           // no writer, or seeking in a still image
  IMAGE_NOTHING_OPEN = 9,
  IMAGE_DEPTH_NOT_WRITABLE = 10,
  IMAGE_DATA_ERROR = 11,         // pixel data unreadable, or the PNG/JPEG library failed
  IMAGE_FORM_NOT_SUPPORTED = 12,
  IMAGE_SIZE_MISMATCH = 13,
  IMAGE_BAD_ARGUMENT = 14,
  IMAGE_NO_FORMAT = 15,          // no format selected, or the output format is not set yet
  IMAGE_PALETTE_MISSING = 16,
  IMAGE_ALREADY_OPEN = 17,
  IMAGE_NO_MORE_FRAMES = 18,
};
