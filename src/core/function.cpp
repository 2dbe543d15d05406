/*
 * Loads PDF function objects into trees of constant nodes and evaluates them on lists of numbers.
 * Function::load runs a Loader, which checks an object once and fixes the sizes evaluate_node
 * relies on for its indexing; a stitching node owns child nodes, and evaluation goes down into one
 * of them. Calculator programs are compiled to a flat instruction list that run_calculator
 * executes on a stack of fixed size. eval_function takes another path: it reads one typical set of
 * values straight from the dictionary and builds a Function for calculators alone. Failures come
 * back as false or an empty optional.
 */
#include "core/function.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <variant>

#include "base/numeric.h"
#include "core/file.h"
#include "core/lexer.h"

namespace tolvex {

namespace {

// The default of 0 to 1 serves as the Domain of most functions that lack one and as the Encode of
// stitched parts. lo may be above hi, which reverses a mapping.
struct Interval {
  double lo = 0;
  double hi = 1;
};

// Maps x from [x0, x1] onto [y0, y1]; a degenerate source interval gives y0.
double interpolate(double x, double x0, double x1, double y0, double y1) {
  // Nothing is clamped: an x outside the source interval extrapolates. From [0, 10] onto [1, 0], 5
  // gives 0.5 and 20 gives -1.
  if (x1 == x0) return y0;
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

double clip(double x, const Interval& interval) {
  // The ends are put in order first, so an interval written as [1 0] clips to 0 to 1 as well.
  const double lo = std::fmin(interval.lo, interval.hi);
  const double hi = std::fmax(interval.lo, interval.hi);
  return clamp_or_low(x, lo, hi);
}

// The unsigned big-endian field of `bits` bits (at most 32) that starts at bit
// `position` of the data; bits beyond the data read as 0.
std::uint32_t read_bits(ByteView data, std::uint64_t position, unsigned bits) {
  std::uint64_t value = 0;
  // Each turn takes what is left of the current byte, at most 8 bits. Reading 12 bits at position
  // 4 of 0xAB 0xCD takes 0xB, then 0xCD, and gives 0xBCD.
  while (bits > 0) {
    const std::uint64_t byte_index = position >> 3;
    const unsigned bit = static_cast<unsigned>(position & 7);
    const unsigned take = std::min(bits, 8 - bit);
    const unsigned byte = byte_index < data.size() ? data[byte_index] : 0;
    value = (value << take) | ((byte >> (8 - bit - take)) & ((1u << take) - 1));
    position += take;
    bits -= take;
  }
  return static_cast<std::uint32_t>(value);
}

// ---- The calculator ---------------------------------------------------------------

enum class Op : std::uint8_t {
  Push,
  True,
  False,
  Jump,        // to `target`
  JumpIfFalse, // pops a boolean; jumps when it is false
  Abs,
  Add,
  Atan,
  Ceiling,
  Cos,
  Cvi,
  Cvr,
  Div,
  Exp,
  Floor,
  Idiv,
  Ln,
  Log,
  Mod,
  Mul,
  Neg,
  Round,
  Sin,
  Sqrt,
  Sub,
  Truncate,
  And,
  Bitshift,
  Eq,
  Ge,
  Gt,
  Le,
  Lt,
  Ne,
  Not,
  Or,
  Xor,
  Copy,
  Dup,
  Exch,
  Index,
  Pop,
  Roll,
};

// Push uses value, and the two jumps use target, an index into the code that may equal its size,
// which ends the run. The other operations work on the stack alone.
struct Instruction {
  Op op = Op::Push;
  std::uint32_t target = 0;
  double value = 0;
};

// An unknown word gives nothing and makes the compilation fail. The jumps have no names here: a
// program gets them only through if and ifelse, which the compiler handles itself.
std::optional<Op> calculator_operator(std::string_view word) {
  struct Entry {
    std::string_view name;
    Op op;
  };
  static constexpr Entry kOperators[] = {
      {"abs", Op::Abs},
      {"add", Op::Add},
      {"atan", Op::Atan},
      {"ceiling", Op::Ceiling},
      {"cos", Op::Cos},
      {"cvi", Op::Cvi},
      {"cvr", Op::Cvr},
      {"div", Op::Div},
      {"exp", Op::Exp},
      {"floor", Op::Floor},
      {"idiv", Op::Idiv},
      {"ln", Op::Ln},
      {"log", Op::Log},
      {"mod", Op::Mod},
      {"mul", Op::Mul},
      {"neg", Op::Neg},
      {"round", Op::Round},
      {"sin", Op::Sin},
      {"sqrt", Op::Sqrt},
      {"sub", Op::Sub},
      {"truncate", Op::Truncate},
      {"and", Op::And},
      {"bitshift", Op::Bitshift},
      {"eq", Op::Eq},
      {"ge", Op::Ge},
      {"gt", Op::Gt},
      {"le", Op::Le},
      {"lt", Op::Lt},
      {"ne", Op::Ne},
      {"not", Op::Not},
      {"or", Op::Or},
      {"xor", Op::Xor},
      {"true", Op::True},
      {"false", Op::False},
      {"copy", Op::Copy},
      {"dup", Op::Dup},
      {"exch", Op::Exch},
      {"index", Op::Index},
      {"pop", Op::Pop},
      {"roll", Op::Roll},
  };
  for (const Entry& entry : kOperators) {
    if (entry.name == word) return entry.op;
  }
  return std::nullopt;
}

// Compiles a calculator program into straight code with forward jumps only, so
// running it takes at most one step per instruction.
class CalculatorCompiler {
public:
  explicit CalculatorCompiler(ByteView program) : lexer_(program) {}

  // Text after the "}" that closes the program is ignored. The code is moved out at the end, so
  // one compiler serves for one program.
  std::optional<std::vector<Instruction>> compile() {
    Token first = lexer_.next_token();
    if (!first.is_keyword("{")) return std::nullopt;
    if (!block(1)) return std::nullopt;
    return std::move(code_);
  }

private:
  bool emit(Instruction instruction) {
    // This bounds the running time too, since each instruction runs at most once.
    if (code_.size() >= kMaxCalculatorProgram) return false;
    code_.push_back(instruction);
    return true;
  }

  // The body of a block after its "{", up to and including the matching "}".
  bool block(unsigned depth) {
    // block and conditional call each other, so this limit also bounds the native stack used by
    // deeply nested braces. The outermost block has depth 1.
    if (depth > kMaxCalculatorNesting) return false;
    for (;;) {
      Token token = lexer_.next_token();
      switch (token.kind) {
      case TokenKind::Number:
        if (!emit({Op::Push, 0, token.number})) return false;
        break;
      case TokenKind::True:
        if (!emit({Op::True})) return false;
        break;
      case TokenKind::False:
        if (!emit({Op::False})) return false;
        break;
      case TokenKind::Keyword: {
        const std::string_view word = token.text();
        if (word == "}") return true;
        // A brace inside a block can only open the branch of an if or ifelse; the condition has
        // been computed by the instructions before it.
        if (word == "{") {
          if (!conditional(depth)) return false;
          break;
        }
        std::optional<Op> op = calculator_operator(word);
        if (!op || !emit({*op})) return false;
        break;
      }
      default: return false; // the end, or a token the calculator has no use for
      }
    }
  }

  // "{ a } if" or "{ a } { b } ifelse", after the first "{".
  bool conditional(unsigned depth) {
    // Jumps are written before their targets are known and patched afterwards; they are kept as
    // indexes because code_ may move as it grows. If "{ 1 } { 2 } ifelse" starts at index 5, then
    // 5 is JumpIfFalse to 8, 6 pushes 1, 7 jumps to 9 and 8 pushes 2.
    const std::size_t test = code_.size();
    if (!emit({Op::JumpIfFalse}) || !block(depth + 1)) return false;
    Token next = lexer_.next_token();
    if (next.is_keyword("if")) {
      // Without an else branch, a false condition goes on right after the block.
      code_.at(test).target = static_cast<std::uint32_t>(code_.size());
      return true;
    }
    if (!next.is_keyword("{")) return false;
    const std::size_t skip = code_.size();
    if (!emit({Op::Jump})) return false;
    // Set after the Jump was emitted, so a false condition lands on the second block and not on
    // the jump that ends the first.
    code_.at(test).target = static_cast<std::uint32_t>(code_.size());
    if (!block(depth + 1)) return false;
    if (!lexer_.next_token().is_keyword("ifelse")) return false;
    code_.at(skip).target = static_cast<std::uint32_t>(code_.size());
    return true;
  }

  Lexer lexer_;
  std::vector<Instruction> code_;
};

// One operand of the calculator: a number or a boolean.
struct Value {
  // is_bool tells which of the two other fields counts.
  double number = 0;
  bool boolean = false;
  bool is_bool = false;
};

// A stack in a fixed array, without allocation. Overflow, underflow and an operand of the wrong
// kind are reported as false, upon which run_calculator gives up the program.
class CalculatorStack {
public:
  bool push_number(double v) { return push({v, false, false}); }
  bool push_bool(bool b) { return push({0, b, true}); }
  bool push(Value value) {
    if (size_ >= kMaxCalculatorStack) return false;
    items_[size_++] = value;
    return true;
  }
  bool pop(Value& out) {
    if (size_ == 0) return false;
    out = items_[--size_];
    return true;
  }
  bool pop_number(double& out) {
    Value v;
    // An operand of the wrong kind is removed all the same; this does no harm because the run ends
    // there.
    if (!pop(v) || v.is_bool) return false;
    out = v.number;
    return true;
  }
  bool pop_bool(bool& out) {
    Value v;
    if (!pop(v) || !v.is_bool) return false;
    out = v.boolean;
    return true;
  }
  std::size_t size() const { return size_; }
  // Index 0 is the top. The caller must check the size first: for a larger i the subtraction wraps
  // and at() throws.
  Value& from_top(std::size_t i) { return items_.at(size_ - 1 - i); }
  // The bottom of the stack comes first, which is the order Roll needs.
  Value* data() { return items_.data(); }

private:
  std::array<Value, kMaxCalculatorStack> items_{};
  std::size_t size_ = 0;
};

std::int32_t to_int(double v) { return saturating_cast<std::int32_t>(v); }

double degrees_of(double radians) { return radians * 180.0 / std::numbers::pi; }
double radians_of(double degrees) { return degrees * std::numbers::pi / 180.0; }

bool unary(CalculatorStack& s, double (*f)(double)) {
  double a;
  // The chain of && runs f only when a number was popped, so a is not read unset.
  return s.pop_number(a) && s.push_number(f(a));
}

bool binary(CalculatorStack& s, double (*f)(double, double)) {
  double b, a;
  // The top of the stack is the second operand, so b comes off first: "7 2 sub" gives 5.
  return s.pop_number(b) && s.pop_number(a) && s.push_number(f(a, b));
}

bool compare(CalculatorStack& s, bool (*f)(double, double)) {
  double b, a;
  return s.pop_number(b) && s.pop_number(a) && s.push_bool(f(a, b));
}

// and, or, xor: booleans logically, numbers bitwise on their 32-bit integers.
bool logical(CalculatorStack& s, Op op) {
  Value b, a;
  // A boolean paired with a number is an error here, unlike in equality.
  if (!s.pop(b) || !s.pop(a) || a.is_bool != b.is_bool) return false;
  if (a.is_bool) {
    bool r = op == Op::And  ? (a.boolean && b.boolean)
             : op == Op::Or ? (a.boolean || b.boolean)
                            : (a.boolean != b.boolean);
    return s.push_bool(r);
  }
  const std::int32_t x = to_int(a.number), y = to_int(b.number);
  const std::int32_t r = op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y);
  return s.push_number(r);
}

bool equality(CalculatorStack& s, bool equal) {
  Value b, a;
  if (!s.pop(b) || !s.pop(a)) return false;
  // A number and a boolean are simply unequal, so eq gives false and ne gives true without
  // stopping the program.
  bool same = a.is_bool == b.is_bool && (a.is_bool ? a.boolean == b.boolean : a.number == b.number);
  return s.push_bool(same == equal);
}

// Runs until the code ends or an operation fails. After a failure the stack holds whatever was
// left, and the caller must not use it.
bool run_calculator(const std::vector<Instruction>& code, CalculatorStack& s) {
  std::size_t pc = 0;
  while (pc < code.size()) {
    const Instruction& in = code[pc];
    // Moved on before the switch so that a jump can replace it.
    ++pc;
    bool ok = true;
    switch (in.op) {
    case Op::Push: ok = s.push_number(in.value); break;
    case Op::True: ok = s.push_bool(true); break;
    case Op::False: ok = s.push_bool(false); break;
    case Op::Jump: pc = in.target; break;
    case Op::JumpIfFalse: {
      bool condition;
      ok = s.pop_bool(condition);
      if (ok && !condition) pc = in.target;
      break;
    }
    case Op::Abs: ok = unary(s, [](double a) { return std::fabs(a); }); break;
    case Op::Add: ok = binary(s, [](double a, double b) { return a + b; }); break;
    case Op::Sub: ok = binary(s, [](double a, double b) { return a - b; }); break;
    case Op::Mul: ok = binary(s, [](double a, double b) { return a * b; }); break;
    case Op::Div: {
      double b, a;
      // Division by zero fails the program instead of pushing an infinity.
      ok = s.pop_number(b) && s.pop_number(a) && b != 0 && s.push_number(a / b);
      break;
    }
    case Op::Idiv:
    case Op::Mod: {
      double b, a;
      ok = s.pop_number(b) && s.pop_number(a);
      if (!ok) break;
      // Widened to 64 bits because -2147483648 divided by -1 does not fit in 32. The remainder
      // takes the sign of the dividend: -5 mod 3 gives -2.
      const std::int64_t x = to_int(a), y = to_int(b);
      ok = y != 0 && s.push_number(static_cast<double>(in.op == Op::Idiv ? x / y : x % y));
      break;
    }
    case Op::Atan: {
      double den, num;
      // The angle of a zero vector is undefined and fails. Otherwise the result is brought into 0
      // to 360 degrees: -1 over 0 gives -90 and then 270.
      ok = s.pop_number(den) && s.pop_number(num) && !(num == 0 && den == 0);
      if (!ok) break;
      double angle = degrees_of(std::atan2(num, den));
      if (angle < 0) angle += 360;
      ok = s.push_number(angle);
      break;
    }
    case Op::Ceiling: ok = unary(s, [](double a) { return std::ceil(a); }); break;
    case Op::Floor: ok = unary(s, [](double a) { return std::floor(a); }); break;
    // Halves go up, so -2.5 gives -2, where std::round would give -3.
    case Op::Round: ok = unary(s, [](double a) { return std::floor(a + 0.5); }); break;
    case Op::Truncate: ok = unary(s, [](double a) { return std::trunc(a); }); break;
    case Op::Cvi: ok = unary(s, [](double a) { return static_cast<double>(to_int(a)); }); break;
    case Op::Cvr: ok = unary(s, [](double a) { return a; }); break;
    case Op::Neg: ok = unary(s, [](double a) { return -a; }); break;
    case Op::Sin: ok = unary(s, [](double a) { return std::sin(radians_of(a)); }); break;
    case Op::Cos: ok = unary(s, [](double a) { return std::cos(radians_of(a)); }); break;
    case Op::Sqrt: {
      double a;
      ok = s.pop_number(a) && a >= 0 && s.push_number(std::sqrt(a));
      break;
    }
    case Op::Exp: ok = binary(s, [](double a, double b) { return std::pow(a, b); }); break;
    case Op::Ln:
    case Op::Log: {
      double a;
      // The test comes before the logarithm, so zero and negative operands fail rather than push
      // an infinity or NaN.
      ok = s.pop_number(a) && a > 0 && s.push_number(in.op == Op::Ln ? std::log(a) : std::log10(a));
      break;
    }
    case Op::And:
    case Op::Or:
    case Op::Xor: ok = logical(s, in.op); break;
    case Op::Not: {
      Value a;
      // A number has its 32 bits inverted: 52 gives -53.
      ok = s.pop(a) && (a.is_bool ? s.push_bool(!a.boolean) : s.push_number(~to_int(a.number)));
      break;
    }
    case Op::Bitshift: {
      double shift, a;
      ok = s.pop_number(shift) && s.pop_number(a);
      if (!ok) break;
      // Shifting is done unsigned, so a left shift may reach the sign bit and a right shift brings
      // in zeros: -1 shifted by -28 gives 15. Shifts by 32 or more either way give 0, as C++
      // leaves them undefined.
      const auto bits = static_cast<std::uint32_t>(to_int(a));
      const std::int32_t n = to_int(shift);
      std::uint32_t r = 0;
      if (n >= 0 && n < 32) r = bits << n;
      if (n < 0 && n > -32) r = bits >> -n;
      ok = s.push_number(static_cast<std::int32_t>(r));
      break;
    }
    case Op::Eq: ok = equality(s, true); break;
    case Op::Ne: ok = equality(s, false); break;
    case Op::Ge: ok = compare(s, [](double a, double b) { return a >= b; }); break;
    case Op::Gt: ok = compare(s, [](double a, double b) { return a > b; }); break;
    case Op::Le: ok = compare(s, [](double a, double b) { return a <= b; }); break;
    case Op::Lt: ok = compare(s, [](double a, double b) { return a < b; }); break;
    case Op::Dup: ok = s.size() > 0 && s.push(s.from_top(0)); break;
    case Op::Exch:
      ok = s.size() >= 2;
      if (ok) std::swap(s.from_top(0), s.from_top(1));
      break;
    case Op::Pop: {
      Value a;
      ok = s.pop(a);
      break;
    }
    case Op::Copy: {
      double count;
      // The count is off the stack before the size is compared, so it does not count itself. It is
      // checked as a double, which keeps the conversion below in range and turns NaN away.
      ok = s.pop_number(count) && count >= 0 && count <= static_cast<double>(s.size()) &&
           s.size() + static_cast<std::size_t>(count) <= kMaxCalculatorStack;
      if (!ok) break;
      const auto n = static_cast<std::size_t>(count);
      // Each push moves the top up by one, so the same distance reaches the next item each time.
      // With a b on the stack and n = 2, the distance 1 finds a, then b, leaving a b a b.
      for (std::size_t i = 0; i < n && ok; ++i)
        ok = s.push(s.from_top(n - 1));
      break;
    }
    case Op::Index: {
      double index;
      // Index 0 repeats the top item, as dup does.
      ok = s.pop_number(index) && index >= 0 && index < static_cast<double>(s.size());
      if (ok) ok = s.push(s.from_top(static_cast<std::size_t>(index)));
      break;
    }
    case Op::Roll: {
      double shift, count;
      ok = s.pop_number(shift) && s.pop_number(count) && count >= 0 &&
           count <= static_cast<double>(s.size());
      if (!ok) break;
      const auto n = static_cast<std::int64_t>(count);
      // An empty roll ends here, before the remainder by n, which would divide by zero.
      if (n == 0) break;
      // Any shift comes down to 0 to n - 1. On 1 2 3 with count 3, a shift of 1 gives 3 1 2, and
      // -1 becomes 2 and gives 2 3 1.
      std::int64_t j = saturating_cast<std::int64_t>(shift) % n;
      if (j < 0) j += n;
      // Rolling up by j: the top j items go below the other n - j.
      Value* first = s.data() + (s.size() - static_cast<std::size_t>(n));
      std::rotate(first, first + (n - j), first + n);
      break;
    }
    }
    if (!ok) return false;
  }
  return true;
}

// ---- Function bodies -----------------------------------------------------------------

struct Sampled {
  // The first input varies fastest in the data: sizes 4 and 3 give strides 1 and 4.
  std::vector<std::uint32_t> size;   // per input
  std::vector<std::uint64_t> stride; // per input, in samples of all outputs
  std::vector<Interval> encode;      // per input
  std::vector<Interval> decode;      // per output
  unsigned bits = 8;
  Bytes data;
};

struct Exponential {
  // The loader makes both lists as long as the number of outputs, so evaluation indexes them
  // without a check.
  std::vector<double> c0;
  std::vector<double> c1;
  double exponent = 1;
};

struct Stitching {
  // There is one bound fewer than parts and one encode interval per part, and the parts all have
  // the same number of outputs.
  std::vector<std::shared_ptr<const Function::Node>> parts;
  std::vector<double> bounds;
  std::vector<Interval> encode;
};

struct Calculator {
  std::vector<Instruction> code;
};

} // namespace

// One loaded function, constant once the Loader returns it. Its domain has at least one and at
// most kMaxFunctionInputs intervals, so evaluate_node can rely on x[0] and on arrays of fixed
// size.
struct Function::Node {
  std::vector<Interval> domain;
  std::vector<Interval> range; // empty: outputs are not clipped
  std::size_t outputs = 0;     // 0: a calculator without Range
  std::variant<Sampled, Exponential, Stitching, Calculator> body;
};

namespace {

// Decoded bytes a function's stream may take: what `samples` samples of `bits`
// bits need, with room to spare. A stream that decodes to much more is refused
// before it costs that much, which keeps a small stream from making every
// evaluation inflate hundreds of megabytes.
std::size_t sample_data_limit(std::uint64_t samples, std::uint64_t bits) {
  const std::uint64_t cap = kMaxDecodedStreamSize;
  // Compared by division because samples * bits could overflow; a zero bit count is kept away from
  // the divisor. Otherwise the bits round up to bytes: 3 samples of 12 bits need 5 bytes, and the
  // slack is added to that.
  if (bits != 0 && samples > cap * 8 / bits) return kMaxDecodedStreamSize;
  return static_cast<std::size_t>(std::min(cap, (samples * bits + 7) / 8 + kFunctionSampleSlack));
}

std::optional<std::vector<double>> number_list(const PdfFile& file, const Dictionary& dict,
                                               std::string_view key) {
  std::optional<Array> array = dict_get_array(file, dict, key);
  if (!array) return std::nullopt;
  std::vector<double> out;
  out.reserve(std::min<std::size_t>(array->size(), 4096));
  for (const Object& element : *array) {
    std::optional<double> v = resolve_number(file, element);
    // One bad element discards the whole list, so the caller falls back to its default or refuses
    // the function instead of working with shifted values.
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

std::vector<Interval> intervals(const std::vector<double>& values) {
  std::vector<Interval> out;
  out.reserve(values.size() / 2);
  // The test on i + 1 leaves out a last value without a partner.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2)
    out.push_back({values[i], values[i + 1]});
  return out;
}

// Pairs of numbers under `key`; nothing when absent, malformed or of odd length.
std::optional<std::vector<Interval>> interval_list(const PdfFile& file, const Dictionary& dict,
                                                   std::string_view key) {
  std::optional<std::vector<double>> values = number_list(file, dict, key);
  if (!values || values->size() % 2 != 0) return std::nullopt;
  return intervals(*values);
}

// Builds a node and, for stitching, its parts through recursion. One Loader serves one tree,
// because parts_ counts over the whole of it.
class Loader {
public:
  explicit Loader(const PdfFile& file) : file_(file) {}

  std::shared_ptr<const Function::Node> load(const Object& object, unsigned depth) {
    // The depth stops a function that contains itself, and the count stops a wide tree or one that
    // names the same part again and again, where the depth alone would let the work multiply.
    if (depth >= kMaxFunctionDepth || parts_ >= kMaxFunctionParts) return nullptr;
    ++parts_;
    // Held in a local because stream and dict point into it for the rest of the method.
    const Object resolved = resolve(file_, object);
    const Stream* stream = resolved.as_stream();
    const Dictionary* dict = stream ? &stream->dictionary : resolved.as_dict();
    if (!dict) return nullptr;
    std::optional<std::int32_t> type = dict_get_int(file_, *dict, "FunctionType");
    if (!type) return nullptr;

    auto node = std::make_shared<Function::Node>();
    // An absent or malformed list leaves the field empty; the method for the type then picks a
    // default or refuses.
    if (std::optional<std::vector<Interval>> domain = interval_list(file_, *dict, "Domain")) {
      node->domain = std::move(*domain);
    }
    if (std::optional<std::vector<Interval>> range = interval_list(file_, *dict, "Range")) {
      node->range = std::move(*range);
    }
    // evaluate_node keeps inputs in arrays of kMaxFunctionInputs, so a larger domain has to be
    // turned away here.
    if (node->domain.size() > kMaxFunctionInputs || node->range.size() > kMaxFunctionOutputs) {
      return nullptr;
    }
    bool ok = false;
    switch (*type) {
    // Samples and calculator programs live in stream data, so these two types need a stream. The
    // other two need a dictionary and take that of a stream as well.
    case 0: ok = stream && sampled(*node, *stream); break;
    case 2: ok = exponential(*node, *dict); break;
    case 3: ok = stitching(*node, *dict, depth); break;
    case 4: ok = stream && calculator(*node, *stream); break;
    default: break;
    }
    if (!ok) return nullptr;
    return node;
  }

private:
  bool sampled(Function::Node& node, const Stream& stream) {
    const Dictionary& dict = stream.dictionary;
    std::optional<std::vector<double>> size = number_list(file_, dict, "Size");
    if (!size || size->empty() || size->size() > kMaxFunctionInputs) return false;
    // The number of outputs comes from Range alone, so a sampled function cannot do without it.
    if (node.range.empty()) return false;
    const std::size_t m = size->size();
    const std::size_t n = node.range.size();
    if (node.domain.empty()) node.domain.assign(m, Interval{});
    if (node.domain.size() != m) return false;

    Sampled body;
    // Starts at the number of outputs so that the limit below covers every single sample. With
    // sizes 4 and 3 and two outputs, the strides are first 2 and 8, then 1 and 4 after the
    // division, and the total is 24.
    std::uint64_t total = n;
    for (double s : *size) {
      const auto count = saturating_cast<std::uint32_t>(s);
      if (count < 1) return false;
      body.stride.push_back(total);
      body.size.push_back(count);
      // Sample positions must stay well inside 64 bits.
      if (total > kMaxFunctionSamples / count) return false;
      total *= count;
    }
    for (std::size_t i = 0; i < m; ++i)
      body.stride[i] /= n; // in samples of all outputs
    const std::optional<std::int32_t> bits = dict_get_int(file_, dict, "BitsPerSample");
    if (!bits) return false;
    switch (*bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 12:
    case 16:
    case 24:
    case 32: body.bits = static_cast<unsigned>(*bits); break;
    default: return false;
    }
    std::optional<std::vector<Interval>> encode = interval_list(file_, dict, "Encode");
    // A list of the wrong length is replaced by the default, which maps each domain onto its
    // samples 0 to count - 1.
    if (encode && encode->size() == m) {
      body.encode = std::move(*encode);
    } else {
      for (std::uint32_t count : body.size)
        body.encode.push_back({0, static_cast<double>(count - 1)});
    }
    std::optional<std::vector<Interval>> decode = interval_list(file_, dict, "Decode");
    body.decode = decode && decode->size() == n ? std::move(*decode) : node.range;
    // The decoded length is not compared with the total: read_bits gives 0 for samples beyond the
    // data.
    Result<Bytes> data = decode_stream_data(file_, stream, sample_data_limit(total, body.bits));
    if (!data) return false;
    body.data = std::move(*data);
    node.outputs = n;
    node.body = std::move(body);
    return true;
  }

  bool exponential(Function::Node& node, const Dictionary& dict) {
    Exponential body;
    body.c0 = number_list(file_, dict, "C0").value_or(std::vector<double>{0});
    body.c1 = number_list(file_, dict, "C1").value_or(std::vector<double>{1});
    body.exponent = dict_get_number(file_, dict, "N").value_or(1);
    // The longer list sets the number of outputs and the other is filled up with its default, 0
    // for C0 and 1 for C1. A C0 of three numbers without C1 thus runs towards 1 in all three
    // outputs.
    const std::size_t n = std::max(body.c0.size(), body.c1.size());
    if (n == 0 || n > kMaxFunctionOutputs) return false;
    body.c0.resize(n, 0);
    body.c1.resize(n, 1);
    if (node.domain.empty()) node.domain.push_back({});
    node.outputs = n;
    node.body = std::move(body);
    return true;
  }

  bool stitching(Function::Node& node, const Dictionary& dict, unsigned depth) {
    std::optional<Array> functions = dict_get_array(file_, dict, "Functions");
    if (!functions || functions->empty() || functions->size() > kMaxFunctionParts) return false;
    const std::size_t k = functions->size();
    Stitching body;
    body.bounds = number_list(file_, dict, "Bounds").value_or(std::vector<double>{});
    // Evaluation reads bounds[i] for each part but the last, so the count must match exactly.
    if (body.bounds.size() != k - 1) return false;
    std::optional<std::vector<Interval>> encode = interval_list(file_, dict, "Encode");
    body.encode = encode && encode->size() == k ? std::move(*encode) : std::vector<Interval>(k);
    for (const Object& element : *functions) {
      std::shared_ptr<const Function::Node> part = load(element, depth + 1);
      if (!part) return false;
      // A calculator without Range shows its number of outputs only when it runs, while the parts
      // must agree on theirs beforehand.
      if (part->outputs == 0) return false;
      if (!body.parts.empty() && part->outputs != body.parts.front()->outputs) return false;
      body.parts.push_back(std::move(part));
    }
    if (node.domain.empty()) node.domain.push_back({});
    node.outputs = body.parts.front()->outputs;
    node.body = std::move(body);
    return true;
  }

  bool calculator(Function::Node& node, const Stream& stream) {
    // Domain tells how many inputs to push, and no default could stand for that.
    if (node.domain.empty()) return false;
    Result<Bytes> program = decode_stream_data(file_, stream, kMaxCalculatorText);
    if (!program) return false;
    std::optional<std::vector<Instruction>> code = CalculatorCompiler(*program).compile();
    if (!code) return false;
    // Stays 0 without Range, and evaluate_node then returns all that is left on the stack.
    node.outputs = node.range.size();
    node.body = Calculator{std::move(*code)};
    return true;
  }

  const PdfFile& file_;
  // Nodes tried so far, failed ones included.
  std::size_t parts_ = 0;
};

bool evaluate_node(const Function::Node& node, std::span<const double> inputs,
                   std::vector<double>& out);

void evaluate_sampled(const Sampled& body, std::span<const double> x, std::size_t n,
                      std::vector<double>& out) {
  // Finds for each input the sample at or below it and the fraction beyond, then sums the
  // surrounding samples weighted by closeness. For one input at 2.25 between the samples 10 and 20
  // the result is 0.75 * 10 + 0.25 * 20 = 12.5.
  const std::size_t m = body.size.size();
  std::array<std::uint64_t, kMaxFunctionInputs> base{};
  std::array<double, kMaxFunctionInputs> fraction{};
  std::array<std::size_t, kMaxInterpolatedInputs> spread{}; // inputs with a fraction
  unsigned spread_count = 0;
  std::uint64_t origin = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const double last = static_cast<double>(body.size[i] - 1);
    const double e = clamp_or_low(x[i], 0, last);
    const double floor_e = std::floor(e);
    base[i] = static_cast<std::uint64_t>(floor_e);
    fraction[i] = e - floor_e;
    // The last sample has no neighbour above it; a fraction left here would make a corner read
    // past this input's samples.
    if (base[i] >= body.size[i] - 1) {
      base[i] = body.size[i] - 1;
      fraction[i] = 0;
    }
    // Inputs that fall exactly on a sample add no corners. Each other one doubles the work, so
    // past kMaxInterpolatedInputs an input is rounded. The increment stays in range because base
    // is below the last sample here.
    if (fraction[i] > 0) {
      if (spread_count < kMaxInterpolatedInputs) {
        spread[spread_count++] = i;
      } else if (fraction[i] >= 0.5) {
        ++base[i]; // the nearest sample
      }
    }
    origin += base[i] * body.stride[i];
  }

  // The largest value a sample can hold, 255 for 8 bits. It is computed as a double because 32
  // bits would overflow an integer shift.
  const double max_sample = std::ldexp(1.0, static_cast<int>(body.bits)) - 1;
  out.assign(n, 0);
  // Bit s of a corner number picks the upper neighbour of input spread[s] when set and the lower
  // one when clear; two such inputs give 4 corners, whose weights add up to 1.
  const std::uint32_t corners = 1u << spread_count;
  for (std::uint32_t corner = 0; corner < corners; ++corner) {
    double weight = 1;
    std::uint64_t index = origin;
    for (unsigned s = 0; s < spread_count; ++s) {
      const std::size_t i = spread[s];
      if (corner & (1u << s)) {
        weight *= fraction[i];
        index += body.stride[i];
      } else {
        weight *= 1 - fraction[i];
      }
    }
    if (weight == 0) continue;
    for (std::size_t j = 0; j < n; ++j) {
      // The outputs of one position lie side by side. With 3 outputs of 8 bits, output 1 at index
      // 5 is sample 16 and starts at bit 128.
      const std::uint64_t position = (index * n + j) * body.bits;
      out[j] += weight * read_bits(body.data, position, body.bits);
    }
  }
  for (std::size_t j = 0; j < n; ++j) {
    const Interval& d = body.decode.at(j);
    // Decoding after the sum gives the same result as decoding each sample, as the mapping is
    // linear, and costs one step per output.
    out[j] = interpolate(out[j], 0, max_sample, d.lo, d.hi);
  }
}

bool evaluate_node(const Function::Node& node, std::span<const double> inputs,
                   std::vector<double>& out) {
  const std::size_t m = node.domain.size();
  std::array<double, kMaxFunctionInputs> x{};
  for (std::size_t i = 0; i < m; ++i) {
    // A missing input takes the lower end of its domain, and surplus inputs are ignored.
    const double value = i < inputs.size() ? inputs[i] : node.domain[i].lo;
    x[i] = clip(value, node.domain[i]);
  }

  bool ok = true;
  if (const auto* sampled = std::get_if<Sampled>(&node.body)) {
    std::array<double, kMaxFunctionInputs> e{};
    for (std::size_t i = 0; i < m; ++i) {
      const Interval& d = node.domain[i];
      const Interval& enc = sampled->encode[i];
      e[i] = interpolate(x[i], d.lo, d.hi, enc.lo, enc.hi);
    }
    evaluate_sampled(*sampled, std::span(e.data(), m), node.outputs, out);
  } else if (const auto* exponential = std::get_if<Exponential>(&node.body)) {
    // With c0 = 0.2, c1 = 1, exponent 2 and input 0.5, t is 0.25 and the output 0.2 + 0.25 * 0.8 =
    // 0.4. Inputs after the first play no part.
    const double t = std::pow(x[0], exponential->exponent);
    out.resize(node.outputs);
    for (std::size_t j = 0; j < node.outputs; ++j) {
      out[j] = exponential->c0[j] + t * (exponential->c1[j] - exponential->c0[j]);
    }
  } else if (const auto* stitching = std::get_if<Stitching>(&node.body)) {
    const std::size_t k = stitching->parts.size();
    std::size_t i = 0;
    // An input equal to a bound belongs to the part after it: with the single bound 0.5, an input
    // of 0.5 picks part 1. The last part has no upper bound to test and takes the rest.
    while (i + 1 < k && x[0] >= stitching->bounds[i])
      ++i;
    const double lo = i == 0 ? node.domain[0].lo : stitching->bounds[i - 1];
    const double hi = i + 1 == k ? node.domain[0].hi : stitching->bounds[i];
    const Interval& enc = stitching->encode[i];
    // The stretch of the domain this part covers is mapped onto the part's own input interval.
    // With bounds [0.5], input 0.75 and the default encode, part 1 receives 0.5.
    const double t = interpolate(x[0], lo, hi, enc.lo, enc.hi);
    // The depth limit applied while loading bounds this recursion. The part clips to its own Range
    // first, and the Range of this node is applied below.
    ok = evaluate_node(*stitching->parts[i], std::span(&t, 1), out);
  } else if (const auto* calculator = std::get_if<Calculator>(&node.body)) {
    CalculatorStack stack;
    for (std::size_t i = 0; i < m; ++i)
      stack.push_number(x[i]);
    ok = run_calculator(calculator->code, stack);
    // With a known number of outputs the top n items are the result and anything under them is
    // ignored; fewer than n is a failure.
    const std::size_t n = node.outputs > 0 ? node.outputs : stack.size();
    if (ok && stack.size() < n) ok = false;
    if (ok) {
      out.resize(n);
      for (std::size_t j = 0; j < n; ++j) {
        // The last output is on top of the stack, so the distance shrinks as j grows. A boolean
        // left as a result fails the function.
        const Value& v = stack.from_top(n - 1 - j);
        if (v.is_bool) ok = false;
        out[j] = v.number;
      }
    }
  }
  if (!ok) {
    // Emptied so that a caller who reuses the vector does not find partial or earlier values in
    // it.
    out.clear();
    return false;
  }
  for (std::size_t j = 0; j < out.size() && j < node.range.size(); ++j)
    out[j] = clip(out[j], node.range[j]);
  return true;
}

// The representative values of one function object, `depth` levels below the
// shading.
std::optional<std::vector<double>> representative_values(const PdfFile& file,
                                                         const Object& function, unsigned depth) {
  // Needed here because this path follows stitching by itself and does not pass the Loader's depth
  // check.
  if (depth >= kMaxFunctionDepth) return std::nullopt;
  const Object resolved = resolve(file, function);
  const Stream* stream = resolved.as_stream();
  const Dictionary* dict = stream ? &stream->dictionary : resolved.as_dict();
  if (!dict) return std::nullopt;
  const std::optional<std::int32_t> type = dict_get_int(file, *dict, "FunctionType");
  if (!type) return std::nullopt;

  switch (*type) {
  case 0: {
    if (!stream) return std::nullopt;
    const std::optional<Array> range = dict_get_array(file, *dict, "Range");
    // Without Range a single output from 0 to 1 is assumed. The division drops an odd last value,
    // so the pair read for each output exists.
    const std::size_t n = range ? range->size() / 2 : 1;
    if (n > kMaxFunctionOutputs) return std::nullopt;
    std::int64_t size = 1;
    // All the samples the stream holds, for the bound on its decoded size.
    std::uint64_t samples = n;
    if (const std::optional<Array> sizes = dict_get_array(file, *dict, "Size");
        sizes && !sizes->empty()) {
      if (const std::optional<double> first = resolve_number(file, sizes->at(0))) {
        size = saturating_cast<std::int32_t>(*first);
        if (size < 1) return std::nullopt;
      }
      for (const Object& element : *sizes) {
        const auto count = std::max<std::uint64_t>(
            1, saturating_cast<std::uint32_t>(resolve_number(file, element).value_or(1)));
        // The product stops at kMaxFunctionSamples instead of overflowing, as it serves only to
        // bound the decoded size.
        samples = samples > kMaxFunctionSamples / count ? kMaxFunctionSamples : samples * count;
      }
    }
    const std::int32_t bits = dict_get_int(file, *dict, "BitsPerSample").value_or(8);
    if (bits > 32) return std::nullopt;
    Result<Bytes> data = decode_stream_data(
        file, *stream, sample_data_limit(samples, static_cast<std::uint64_t>(std::max(bits, 8))));
    if (!data) return std::nullopt;
    // The middle sample of the first input, with the other inputs at their first sample; since the
    // first input varies fastest, no stride is needed. A size of 5 gives sample 2.
    const auto middle = static_cast<std::uint64_t>(std::clamp<std::int64_t>(
        round_ties_away_to<std::int64_t>(static_cast<double>(size - 1) * 0.5), 0, size - 1));
    const double max_sample = bits > 0 ? std::ldexp(1.0, bits) - 1 : 0;
    std::vector<double> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t index = middle * n + i;
      double sample = 0;
      if (bits > 0) {
        sample =
            read_bits(*data, index * static_cast<std::uint64_t>(bits), static_cast<unsigned>(bits));
      }
      // Scaled to 0 to 1 before the output's Range is applied: a sample of 0 gives lo and the
      // largest gives hi. A bit count of 0 or less gives 0 here.
      const double value = max_sample > 0 ? sample / max_sample : 0;
      double lo = 0, hi = 1;
      if (range) {
        const std::optional<double> a = resolve_number(file, range->at(2 * i));
        const std::optional<double> b = resolve_number(file, range->at(2 * i + 1));
        if (a && b) {
          lo = *a;
          hi = *b;
        }
      }
      out.push_back(value * (hi - lo) + lo);
    }
    return out;
  }
  case 2: {
    const std::optional<Array> c0 = dict_get_array(file, *dict, "C0");
    const std::optional<Array> c1 = dict_get_array(file, *dict, "C1");
    const std::optional<double> exponent = dict_get_number(file, *dict, "N");
    // The value at input 0.5: an exponent of 2 gives 0.25, and a missing one counts as 1.
    const double t = exponent ? std::pow(0.5, *exponent) : 0.5;
    const std::size_t n = std::max(c0 ? c0->size() : 1, c1 ? c1->size() : 1);
    if (n > kMaxFunctionOutputs) return std::nullopt;
    // Only the element that is missing or not a number takes the fallback, where number_list would
    // drop the whole list.
    auto element = [&](const std::optional<Array>& array, std::size_t i, double fallback) {
      if (!array || i >= array->size()) return fallback;
      return resolve_number(file, array->at(i)).value_or(fallback);
    };
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double a = element(c0, i, 0), b = element(c1, i, 1);
      out[i] = a + (b - a) * t;
    }
    return out;
  }
  case 3: {
    const std::optional<Array> functions = dict_get_array(file, *dict, "Functions");
    if (!functions || functions->empty()) return std::nullopt;
    // The first part stands for the whole stitching, so Bounds and Encode are not read.
    return representative_values(file, functions->at(0), depth + 1);
  }
  case 4: {
    // A program has to be run to give a value, so it is loaded in full. Each input is 0.5, which
    // evaluate_node then clips to the function's Domain.
    std::optional<Function> calculator = Function::load(file, resolved);
    if (!calculator) return std::nullopt;
    const std::vector<double> inputs(calculator->input_count(), 0.5);
    return calculator->evaluate(inputs);
  }
  default: return std::nullopt;
  }
}

} // namespace

std::optional<std::vector<double>> eval_function(const PdfFile& file, const Object& function) {
  return representative_values(file, function, 0);
}

std::optional<Function> Function::load(const PdfFile& file, const Object& object) {
  // A new Loader for each call starts the part count at zero.
  std::shared_ptr<const Node> root = Loader(file).load(object, 0);
  if (!root) return std::nullopt;
  return Function(std::move(root));
}

std::size_t Function::input_count() const { return root_->domain.size(); }

// 0 for a calculator without Range, whose number of outputs is known only after a run.
std::size_t Function::output_count() const { return root_->outputs; }

// Writes into the caller's vector, so repeated evaluations can reuse its memory. On false the
// vector is empty.
bool Function::evaluate(std::span<const double> inputs, std::vector<double>& outputs) const {
  return evaluate_node(*root_, inputs, outputs);
}

std::optional<std::vector<double>> Function::evaluate(std::span<const double> inputs) const {
  std::vector<double> out;
  if (!evaluate(inputs, out)) return std::nullopt;
  return out;
}

} // namespace tolvex
