// PDF functions: sampled (type 0), exponential (type 2), stitching (type 3) and
// PostScript calculator (type 4) functions, loaded once from their objects and
// then evaluated at any input.
//
// Users: the tint transforms of Separation and DeviceN colour spaces (colour
// operators in content, image samples in image) and shadings. Functions come
// from the file and may be hostile: loading bounds the nesting of stitching
// functions and the size of calculator programs, and a calculator runs without
// loops, on a stack of at most kMaxCalculatorStack entries, so one evaluation
// takes at most as many steps as its program has operators.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/cos.h"
#include "core/limits.h"

namespace tolvex {

class PdfFile;

class Function {
public:
  // The function of an object (followed through references): a Dictionary for
  // types 2 and 3, a Stream for types 0 and 4. Nothing when the object is no
  // usable function: an unknown type, missing or malformed required entries, a
  // calculator program that does not parse, nesting or size beyond the limits.
  static std::optional<Function> load(const PdfFile& file, const Object& object);

  std::size_t input_count() const;
  // The number of outputs; 0 for a calculator without Range, whose outputs are
  // whatever its program leaves on the stack.
  std::size_t output_count() const;

  // Evaluates the function at `inputs`, each clipped to the domain (missing
  // inputs count as the domain's lower end, extra ones are ignored), and stores
  // the outputs, clipped to the range where there is one, in `outputs`. False
  // when the evaluation fails (a calculator error such as a division by zero or
  // a stack underflow); `outputs` is then empty.
  bool evaluate(std::span<const double> inputs, std::vector<double>& outputs) const;
  std::optional<std::vector<double>> evaluate(std::span<const double> inputs) const;

  struct Node;

private:
  explicit Function(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
  std::shared_ptr<const Node> root_;
};

// The values that stand for a whole function when a shading is reduced to one
// colour: the function at the single input 0.5, its /Domain unread. A sampled
// function gives its middle sample along the first input (index round((Size - 1)
// / 2), no interpolation, /Encode and /Decode unread, each output mapped into its
// /Range pair); an exponential one c0 + (c1 - c0) × 0.5^N with missing elements
// of C0 read as 0 and of C1 as 1; a stitching one the values of its first
// function; a calculator its outputs at 0.5 for every input. Nothing for an
// object that is no function, or whose data does not decode.
std::optional<std::vector<double>> eval_function(const PdfFile& file, const Object& function);

} // namespace tolvex
