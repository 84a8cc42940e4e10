/*
 * Translates a tree of conditions on the kind bits into a store predicate by recursion, and keeps
 * the predicate of each presentation type in a map built on first use.
 */
#include "app/model/PasteboardContentsPredicate.h"

#include <map>

#include "store/Key.h"
#include "tern/Assert.h"

namespace Quillbox {

Predicate predicateOfKindsCondition(const KindsCondition& condition, const std::string& keyPath) {
    std::vector<Predicate> operands;
    for (const auto& operand : condition.operands) {
        // Operands are translated before the operator is looked at; a Test node ignores any that
        // were built.
        operands.push_back(predicateOfKindsCondition(operand, keyPath));
    }
    switch (condition.op) {
        case KindsCondition::Operator::Test:
            // Example: mask 0b110 with value 0b010 selects clippings whose bit 1 is set and bit 2
            // clear; the casts keep the same bit pattern as signed 64-bit numbers.
            return (Key(keyPath) & static_cast<std::int64_t>(condition.mask)) ==
                   static_cast<std::int64_t>(condition.value);
        case KindsCondition::Operator::Not:
            TERN_ASSERT(operands.size() == 1, "Model/PasteboardContentsPredicate");
            return !operands.front();
        case KindsCondition::Operator::And:
            return Predicate::conjunction(std::move(operands));
        case KindsCondition::Operator::Or:
            break;
    }
    return Predicate::disjunction(std::move(operands));
}

const Predicate& pasteboardContentsPredicate(PresentationType contentType) {
    // Rejects values outside the enumeration before anything else.
    kindsConditionOfPresentationType(contentType);
    // A local static built on the first call and reused afterwards; it holds one predicate for
    // each of the five types listed.
    static const auto predicates = [] {
        std::map<PresentationType, Predicate> predicates;
        for (auto type : {PresentationType::Text, PresentationType::Image, PresentationType::File,
                          PresentationType::Link, PresentationType::OtherTypes}) {
            predicates.emplace(type,
                               predicateOfKindsCondition(kindsConditionOfPresentationType(type),
                                                         "itemsWrapper.kinds"));
        }
        return predicates;
    }();
    return predicates.at(contentType);
}

}  // namespace Quillbox
