// The body of the plain text export, open to a host that links the library in
// and wants to follow or stop the conversion: the command-line host passes a
// progress sink and a cancellation token, the export passes neither.
#pragma once

#include <cstdint>

#include "convert/context.h"

namespace tolvex {

// Converts every page of `input` to the text file `output` exactly as
// tolvex_convert_text does, under its fault guard and with its results: 0, -2
// with the last error set, or -3 after a fault.
std::int32_t convert_text_status(const char* input, const char* password, const char* output,
                                 const ConvertContext& context);

} // namespace tolvex
