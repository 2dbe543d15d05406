// Type 2 charstrings: runs a glyph's charstring with its subroutines and builds
// the outline. Hints are skipped, the advance width is dropped, endchar does not
// compose accented characters, and flex is drawn as two plain curves.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/numeric.h"
#include "font/cff.h"
#include "font/limits.h"

namespace tolvex {

namespace {

// Everything one glyph's run changes is kept here and passed by reference through each nested
// subroutine call. A subroutine can therefore consume operands its caller pushed, leave results
// for the caller, move the pen or end the whole glyph.
struct CharstringState {
  explicit CharstringState(std::vector<Subpath>& output) : out(output) {}

  std::vector<Subpath>& out;
  bool open = false;
  // Meaningful only while `open` is true. An index stays valid when `out` grows and moves its
  // elements, which a pointer to the subpath would not.
  std::size_t open_index = 0;
  double x = 0;
  double y = 0;
  // Null when the glyph's Font DICT has no readable Subrs; callsubr then does nothing.
  const CffIndex* local_subrs = nullptr;
  bool width_seen = false;
  // Must include the implied stems too, because it decides how many mask bytes follow hintmask and
  // cntrmask.
  std::size_t stem_count = 0;
  // Shared by the charstring and every subroutine it calls.
  std::vector<double> stack;
  // Bounds the total work. The depth limit alone would not, since nested subroutines that each
  // call several others multiply the steps.
  std::size_t operations = 0;
  // Set by endchar, at any depth, and when a limit is reached: the glyph is done.
  bool finished = false;
};

// Subroutine numbers are stored minus this bias, so that short operands reach more entries. With
// 1240 subroutines the bias is 1131, and operand -1131 selects entry 0.
std::int32_t subr_bias(std::size_t count) {
  if (count < 1240) return 107;
  if (count < 33900) return 1131;
  return 32768;
}

// Operands come off last first, and a missing one reads as 0, so an operator with too few operands
// still runs.
double pop_or_zero(CharstringState& s) {
  if (s.stack.empty()) return 0;
  double value = s.stack.back();
  s.stack.pop_back();
  return value;
}

// Drops the advance width in front of the first stem, mask or moveto operands.
void take_width(CharstringState& s, bool has_width) {
  // The width was pushed before the operator's own operands, so it lies at the bottom of the
  // stack. Only the first stem, mask or moveto operator may carry one, which is why the flag is
  // set even when no width was found.
  if (!s.width_seen && has_width && !s.stack.empty()) s.stack.erase(s.stack.begin());
  s.width_seen = true;
}

// Starts a subpath at the current pen position unless one is already open. Drawing helpers call
// this before they advance the pen, so drawing without a moveto begins where the pen stands.
void charstring_open_subpath(CharstringState& s) {
  if (s.open) return;
  Subpath subpath;
  subpath.segments.push_back({SegmentKind::Move, s.x, s.y});
  s.out.push_back(std::move(subpath));
  s.open = true;
  s.open_index = s.out.size() - 1;
}

// The old subpath is closed before `open` is cleared, and the pen moves before the new one opens,
// so that its Move segment holds the new point.
void charstring_move_to(CharstringState& s, double dx, double dy) {
  if (s.open) s.out.at(s.open_index).closed = true;
  s.open = false;
  s.x += dx;
  s.y += dy;
  charstring_open_subpath(s);
}

void line_by(CharstringState& s, double dx, double dy) {
  charstring_open_subpath(s);
  s.x += dx;
  s.y += dy;
  s.out.at(s.open_index).segments.push_back({SegmentKind::Line, s.x, s.y});
}

// Takes absolute coordinates, unlike `curve_by`, so the flex variants can return exactly to an
// earlier coordinate.
void curve_to(CharstringState& s, double c1x, double c1y, double c2x, double c2y, double x,
              double y) {
  charstring_open_subpath(s);
  s.x = x;
  s.y = y;
  s.out.at(s.open_index).segments.push_back({SegmentKind::Cubic, x, y, c1x, c1y, c2x, c2y});
}

// A curve given as three relative steps: to c1, to c2 and to the end point.
void curve_by(CharstringState& s, double a, double b, double c, double d, double e, double f) {
  const double c1x = s.x + a, c1y = s.y + b;
  const double c2x = c1x + c, c2y = c1y + d;
  curve_to(s, c1x, c1y, c2x, c2y, c2x + e, c2y + f);
}

// Needs at least 12 values. The flex depth, the thirteenth operand, is not read because the curves
// are drawn whatever its value.
void draw_flex(CharstringState& s, const std::vector<double>& v) {
  curve_by(s, v[0], v[1], v[2], v[3], v[4], v[5]);
  curve_by(s, v[6], v[7], v[8], v[9], v[10], v[11]);
}

void draw_hflex(CharstringState& s, const std::vector<double>& v) {
  curve_by(s, v[0], 0, v[1], v[2], v[3], 0);
  // Negating v[2] undoes the rise of the first curve, so the flex ends at the y where it began.
  curve_by(s, v[4], 0, v[5], -v[2], v[6], 0);
}

void draw_hflex1(CharstringState& s, const std::vector<double>& v) {
  // Saved before the first curve moves the pen, because the second curve must end at this height.
  const double start_y = s.y;
  curve_by(s, v[0], v[1], v[2], v[3], v[4], 0);
  const double c3x = s.x + v[5], c3y = s.y;
  const double c4x = c3x + v[6], c4y = c3y + v[7];
  curve_to(s, c3x, c3y, c4x, c4y, c4x + v[8], start_y);
}

void draw_flex1(CharstringState& s, const std::vector<double>& v) {
  // The sum of the first five steps is the offset from the start to the last control point. Its
  // larger axis takes the final operand and the other returns to its starting value: with sums 100
  // and 10, the end is v[10] further in x and 10 back in y. A tie counts as vertical.
  double sx = 0, sy = 0;
  for (std::size_t k = 0; k < 10; k += 2) {
    sx += v[k];
    sy += v[k + 1];
  }
  curve_by(s, v[0], v[1], v[2], v[3], v[4], v[5]);
  const double c3x = s.x + v[6], c3y = s.y + v[7];
  const double c4x = c3x + v[8], c4y = c3y + v[9];
  if (std::fabs(sx) > std::fabs(sy)) {
    curve_to(s, c3x, c3y, c4x, c4y, c4x + v[10], c4y - sy);
  } else {
    curve_to(s, c3x, c3y, c4x, c4y, c4x - sx, c4y + v[10]);
  }
}

// vhcurveto (30) and hvcurveto (31): curves that start vertical and horizontal in
// turn; a fifth operand left for the last curve is its final cross step.
void draw_alternating_curves(CharstringState& s, bool vertical) {
  const std::vector<double>& v = s.stack;
  // With nine operands, the first pass sees nine left and uses no cross step. The second sees five
  // left and takes v[8] as its cross step, and the one then remaining stops the loop.
  for (std::size_t k = 0; v.size() - k >= 4; k += 4) {
    const double f = v.size() - k == 5 ? v[k + 4] : 0;
    if (vertical) {
      curve_by(s, 0, v[k], v[k + 1], v[k + 2], v[k + 3], f);
    } else {
      curve_by(s, v[k], 0, v[k + 1], v[k + 2], f, v[k + 3]);
    }
    vertical = !vertical;
  }
}

// Arithmetic and stack operators return early so their results stay for the next operator. Flex
// operators and unhandled ones break out to the clearing at the end.
void run_escaped(CharstringState& s, std::uint8_t op) {
  auto& stack = s.stack;
  switch (op) {
  case 9: stack.push_back(std::fabs(pop_or_zero(s))); return;
  case 10: {
    // The top of the stack is the second operand, so b has to be popped before a; subtraction and
    // division depend on this order.
    const double b = pop_or_zero(s), a = pop_or_zero(s);
    stack.push_back(a + b);
    return;
  }
  case 11: {
    const double b = pop_or_zero(s), a = pop_or_zero(s);
    stack.push_back(a - b);
    return;
  }
  case 12: {
    const double b = pop_or_zero(s), a = pop_or_zero(s);
    // Dividing by zero gives 0, which keeps infinities and NaN out of the coordinates.
    stack.push_back(b == 0 ? 0 : a / b);
    return;
  }
  case 18: pop_or_zero(s); return;
  case 24: {
    const double b = pop_or_zero(s), a = pop_or_zero(s);
    stack.push_back(a * b);
    return;
  }
  case 26: stack.push_back(std::sqrt(std::fabs(pop_or_zero(s)))); return;
  case 28:
    if (stack.size() >= 2) std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
    return;
  case 34:
    if (stack.size() >= 7) draw_hflex(s, stack);
    break;
  case 35:
    if (stack.size() >= 13) draw_flex(s, stack);
    break;
  case 36:
    if (stack.size() >= 9) draw_hflex1(s, stack);
    break;
  case 37:
    if (stack.size() >= 11) draw_flex1(s, stack);
    break;
  default: break;
  }
  stack.clear();
}

void run_charstring(const CffFont& font, ByteView charstring, CharstringState& s, int depth);

void call_subr(const CffFont& font, const CffIndex& subrs, CharstringState& s, int depth) {
  // The sum is formed in 64 bits so that an extreme operand cannot overflow. With 100 subroutines
  // the bias is 107: operand -107 selects entry 0 and -8 selects entry 99. A number outside the
  // INDEX is consumed and the call skipped.
  const std::int64_t index =
      std::int64_t{saturating_cast<std::int32_t>(pop_or_zero(s))} + subr_bias(subrs.size());
  if (index < 0 || static_cast<std::uint64_t>(index) >= subrs.size()) return;
  run_charstring(font, subrs.at(static_cast<std::size_t>(index)), s, depth + 1);
}

void run_charstring(const CffFont& font, ByteView charstring, CharstringState& s, int depth) {
  // A call that is too deep is skipped and its caller carries on, whereas reaching the operation
  // limit ends the glyph.
  if (depth >= kMaxCharstringDepth) return;
  auto& stack = s.stack;
  const std::size_t size = charstring.size();
  std::size_t at = 0;
  while (at < size && !s.finished) {
    // Operands count as well as operators, in subroutines too.
    if (++s.operations > kMaxCharstringOperations) {
      s.finished = true;
      return;
    }
    const std::uint8_t b = charstring[at];
    const std::size_t left = size - at;

    if (b >= 32 || b == 28) {
      double value = 0;
      std::size_t length = 1;
      if (b == 28) {
        length = 3;
        // A truncated operand ends only this charstring; a caller continues after its call.
        if (left < length) return;
        value = static_cast<std::int16_t>(read_be16(charstring, at + 1));
      } else if (b <= 246) {
        // Bytes 32 to 246 give -107 to 107.
        value = b - 139;
      } else if (b <= 254) {
        length = 2;
        if (left < length) return;
        // Two-byte operands continue where the single bytes stop: 247 0 gives 108, 250 255 gives
        // 1131, and 251 0 gives -108.
        const int magnitude = (b <= 250 ? b - 247 : b - 251) * 256 + charstring[at + 1] + 108;
        value = b <= 250 ? magnitude : -magnitude;
      } else {
        length = 5;
        if (left < length) return;
        // A 16.16 fixed-point number: the bytes 00 01 80 00 give 1.5.
        value = static_cast<std::int32_t>(read_be32(charstring, at + 1)) / 65536.0;
      }
      // More operands than the format allows: the charstring is broken here.
      if (stack.size() >= kMaxCharstringStack) {
        s.finished = true;
        return;
      }
      stack.push_back(value);
      at += length;
      continue;
    }

    ++at;
    // Taken before `take_width`, so it may still include the width.
    const std::size_t count = stack.size();
    switch (b) {
    case 1:  // hstem
    case 3:  // vstem
    case 18: // hstemhm
    case 23: // vstemhm
      take_width(s, count % 2 == 1);
      // Stem operands come in pairs, and the halving discards a width: five operands are a width
      // and two stems.
      s.stem_count += count / 2;
      stack.clear();
      break;
    case 19: // hintmask
    case 20: // cntrmask
      take_width(s, count % 2 == 1);
      // Operands still on the stack here are stems whose own operator was omitted, so they must be
      // counted before the mask is measured.
      s.stem_count += count / 2;
      stack.clear();
      // The mask has one bit per stem, rounded up to whole bytes: nine stems take two. Left
      // unskipped, these bytes would run as operators.
      at += (s.stem_count + 7) / 8;
      break;
    case 21: { // rmoveto
      take_width(s, count % 2 == 1);
      const double dy = pop_or_zero(s);
      const double dx = pop_or_zero(s);
      charstring_move_to(s, dx, dy);
      break;
    }
    case 22: // hmoveto
      take_width(s, count == 2);
      charstring_move_to(s, pop_or_zero(s), 0);
      break;
    case 4: // vmoveto
      take_width(s, count == 2);
      charstring_move_to(s, 0, pop_or_zero(s));
      break;
    case 5: // rlineto
      for (std::size_t k = 0; k + 2 <= count; k += 2)
        line_by(s, stack[k], stack[k + 1]);
      stack.clear();
      break;
    case 6: // hlineto
    case 7: // vlineto
      for (std::size_t k = 0; k < count; ++k) {
        // Directions alternate, starting horizontal for hlineto and vertical for vlineto.
        const bool horizontal = (k % 2 == 0) == (b == 6);
        line_by(s, horizontal ? stack[k] : 0, horizontal ? 0 : stack[k]);
      }
      stack.clear();
      break;
    case 8: // rrcurveto
      for (std::size_t k = 0; k + 6 <= count; k += 6) {
        curve_by(s, stack[k], stack[k + 1], stack[k + 2], stack[k + 3], stack[k + 4], stack[k + 5]);
      }
      stack.clear();
      break;
    case 24: // rcurveline
      if (count >= 2) {
        // The last two operands are kept for the line: 14 operands make two curves and a line from
        // entries 12 and 13.
        const std::size_t curves = (count - 2) / 6;
        for (std::size_t k = 0; k < curves * 6; k += 6) {
          curve_by(s, stack[k], stack[k + 1], stack[k + 2], stack[k + 3], stack[k + 4],
                   stack[k + 5]);
        }
        line_by(s, stack[curves * 6], stack[curves * 6 + 1]);
      }
      stack.clear();
      break;
    case 25: // rlinecurve
      if (count >= 6) {
        // The last six operands are kept for the curve: ten make two lines and a curve from entry
        // 4 on.
        const std::size_t lines = (count - 6) / 2;
        for (std::size_t k = 0; k < lines * 2; k += 2)
          line_by(s, stack[k], stack[k + 1]);
        const std::size_t k = lines * 2;
        curve_by(s, stack[k], stack[k + 1], stack[k + 2], stack[k + 3], stack[k + 4], stack[k + 5]);
      }
      stack.clear();
      break;
    case 26:   // vvcurveto
    case 27: { // hhcurveto
      std::size_t k = 0;
      double cross = 0;
      // One operand beyond a multiple of four is a sideways step for the start of the first curve
      // only, so it is reset after that curve.
      if (count % 4 == 1) cross = stack[k++];
      for (; count - k >= 4; k += 4) {
        if (b == 26) {
          curve_by(s, cross, stack[k], stack[k + 1], stack[k + 2], 0, stack[k + 3]);
        } else {
          curve_by(s, stack[k], cross, stack[k + 1], stack[k + 2], stack[k + 3], 0);
        }
        cross = 0;
      }
      stack.clear();
      break;
    }
    case 30: // vhcurveto
    case 31: // hvcurveto
      if (count >= 4) draw_alternating_curves(s, b == 30);
      stack.clear();
      break;
    case 10: // callsubr
      if (s.local_subrs && !stack.empty()) call_subr(font, *s.local_subrs, s, depth);
      break;
    case 29: // callgsubr
      if (!stack.empty()) call_subr(font, font.global_subrs, s, depth);
      break;
    case 11: // return
      return;
    case 14: // endchar ends the glyph, also from inside a subroutine.
      s.finished = true;
      return;
    case 12: // escape
      if (at >= size) return;
      run_escaped(s, charstring[at++]);
      break;
    default: // reserved
      stack.clear();
      break;
    }
  }
}

} // namespace

// The code leads through the charset to a GID, which selects both the charstring and, by way of
// its Font DICT, the local subroutines. Each call starts with fresh state and the pen at the
// origin.
bool CffFont::glyph_outline(std::uint32_t code, std::vector<Subpath>& out) const {
  auto entry = charset.find(code);
  if (entry == charset.end()) return false;
  const std::uint32_t gid = entry->second;
  if (gid >= charstrings.size()) return false;
  const std::uint32_t fd = gid < fd_select.size() ? fd_select[gid] : 0;

  CharstringState state(out);
  if (fd < local_subrs.size() && local_subrs[fd]) state.local_subrs = &*local_subrs[fd];
  state.stack.reserve(kMaxCharstringStack);
  run_charstring(*this, charstrings.at(gid), state, 0);
  // No later moveto closes the last subpath, so it is closed here, including when the run stopped
  // early and left a partial outline.
  if (state.open) out.at(state.open_index).closed = true;
  return !out.empty();
}

} // namespace tolvex
