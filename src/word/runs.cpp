#include "word/runs.h"

namespace tolvex {

RuleIndex::RuleIndex(std::span<const RuleSegment> rules) : rules_(rules) {}

std::vector<std::size_t> RuleIndex::positions_between(double, double) const { return {}; }

RuleDecorations detect_rule_decorations(double, double, double, double,
                                        std::span<const RuleSegment>, double) {
  return {};
}

RuleDecorations detect_rule_decorations(double, double, double, double, const RuleIndex&, double) {
  return {};
}

bool rules_cover_span(std::vector<RulePiece>, double, double) { return false; }

void emit_line_runs(WordParagraph&, std::span<const TextRun>, double, bool, const EmbeddedFamilies&,
                    bool, std::span<const RuleSegment>) {}

void emit_line_runs(WordParagraph&, std::span<const TextRun>, double, bool, const EmbeddedFamilies&,
                    bool, const RuleIndex&) {}

CjkFit cjk_fit_spacing(const TextRun&, double) { return {}; }

void apply_character_spacing(std::vector<WordRun>&, const TextRun&, std::size_t) {}

void emit_rtl_runs(WordParagraph&, std::span<const TextRun>, const EmbeddedFamilies&) {}

std::vector<WordRun> merge_equal_runs(std::vector<WordRun> runs) { return runs; }

bool needs_word_space(std::string_view, std::string_view) { return false; }

} // namespace tolvex
