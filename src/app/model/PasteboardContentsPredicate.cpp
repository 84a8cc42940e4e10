#include "app/model/PasteboardContentsPredicate.h"

#include "store/Key.h"
#include "tern/Assert.h"

namespace Quillbox {

Predicate predicateOfKindsCondition(const KindsCondition& condition, const std::string& keyPath) {
    std::vector<Predicate> operands;
    for (const auto& operand : condition.operands) {
        operands.push_back(predicateOfKindsCondition(operand, keyPath));
    }
    switch (condition.op) {
        case KindsCondition::Operator::Test:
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
    static const auto predicateOf = [](PresentationType type) {
        return predicateOfKindsCondition(kindsConditionOfPresentationType(type),
                                         "itemsWrapper.kinds");
    };
    static const Predicate text = predicateOf(PresentationType::Text);
    static const Predicate image = predicateOf(PresentationType::Image);
    static const Predicate file = predicateOf(PresentationType::File);
    static const Predicate link = predicateOf(PresentationType::Link);
    static const Predicate other = predicateOf(PresentationType::OtherTypes);
    switch (contentType) {
        case PresentationType::Text:
            return text;
        case PresentationType::Image:
            return image;
        case PresentationType::File:
            return file;
        case PresentationType::Link:
            return link;
        case PresentationType::OtherTypes:
            break;
    }
    return other;
}

}  // namespace Quillbox
