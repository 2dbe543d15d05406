#include "word/styled_lines.h"

namespace tolvex {

ShadedBoxIndex::ShadedBoxIndex(std::span<const ShadedBox>) {}

std::optional<Rgb> ShadedBoxIndex::smallest_around(double, double, double, double, double,
                                                   double) const {
  return std::nullopt;
}

StyledLine build_styled_line(const TextLine& line, double body_size,
                             std::span<const RuleSegment> rules, std::span<const ShadedBox> boxes) {
  return build_styled_line(line, body_size, PageDecorations(rules, boxes));
}

StyledLine build_styled_line(const TextLine& line, double, const PageDecorations&) {
  StyledLine styled;
  styled.line = line;
  return styled;
}

std::optional<StyledSpan> build_styled_span(const TextRun&, std::size_t, std::optional<std::size_t>,
                                            std::optional<std::size_t>, const StyledLineContext&) {
  return std::nullopt;
}

} // namespace tolvex
