/*
 * Builds condition trees whose factories fill only the fields their operator reads, and evaluates
 * them in memory by recursing through the operands.
 */
#include "app/model/KindsCondition.h"

#include "tern/Assert.h"

#include <algorithm>

namespace Quillbox {

KindsCondition KindsCondition::test(std::uint64_t mask, std::uint64_t value) {
    return {Operator::Test, mask, value, {}};
}

KindsCondition KindsCondition::negation(KindsCondition operand) {
    return {Operator::Not, 0, 0, {std::move(operand)}};
}

KindsCondition KindsCondition::allOf(std::vector<KindsCondition> operands) {
    return {Operator::And, 0, 0, std::move(operands)};
}

KindsCondition KindsCondition::anyOf(std::vector<KindsCondition> operands) {
    return {Operator::Or, 0, 0, std::move(operands)};
}

bool KindsCondition::evaluate(std::uint64_t kinds) const {
    const auto holds = [kinds](const KindsCondition& operand) { return operand.evaluate(kinds); };
    switch (op) {
        case Operator::Test:
            // With mask 0b110 and value 0b010, kinds 0b011 holds (0b011 & 0b110 is 0b010), but
            // kinds 0b111 does not.
            return (kinds & mask) == value;
        case Operator::Not:
            TERN_ASSERT(operands.size() == 1, "Model/KindsCondition");
            return !operands.front().evaluate(kinds);
        case Operator::And:
            // An And without operands holds, while an Or without operands does not.
            return std::all_of(operands.begin(), operands.end(), holds);
        case Operator::Or:
            return std::any_of(operands.begin(), operands.end(), holds);
    }
    TERN_ASSERT(false && "Unknown operator", "Model/KindsCondition");
}

}  // namespace Quillbox
