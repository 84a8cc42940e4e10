// KindsCondition: a boolean combination of bit tests on a clipping's stored kind bits, kept as data
// so that the store can turn it into a query on the stored integer and tests can evaluate it in
// memory. A test is "(kinds & mask) == value".
#pragma once

#include <cstdint>
#include <vector>

namespace Quillbox {

struct KindsCondition {
    enum class Operator { Test, Not, And, Or };

    Operator op = Operator::Test;
    // For Test only.
    std::uint64_t mask = 0;
    std::uint64_t value = 0;
    // Not has one operand; And and Or have two or more.
    std::vector<KindsCondition> operands;

    static KindsCondition test(std::uint64_t mask, std::uint64_t value);
    static KindsCondition negation(KindsCondition operand);
    static KindsCondition allOf(std::vector<KindsCondition> operands);
    static KindsCondition anyOf(std::vector<KindsCondition> operands);

    bool evaluate(std::uint64_t kinds) const;
};

}  // namespace Quillbox
