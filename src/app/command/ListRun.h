// ListRun: the answer of `quillbox list`: the rows of a selection (ClippingSelection), as text
// lines or as one JSON array, written a page of rows at a time. The rows are the IDs found when
// the command started, so indexes stay those of that moment; a clipping deleted while the answer
// is being written is left out.
//
// Lifetime: the context must outlive it. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "app/command/CommandRun.h"
#include "store/ObjectID.h"

namespace Quillbox {

class ObjectContext;

class ListRun final : public CommandRun {
  public:
    static constexpr std::size_t kRowsPerPart = 200;

    // `columns`: the terminal's width for text lines (0: not cut).
    ListRun(std::shared_ptr<ObjectContext> context, std::vector<ObjectID> ids, bool json,
            std::size_t columns);
    bool writeNext(CommandOutput& output) override;

  private:
    std::shared_ptr<ObjectContext> context_;
    std::vector<ObjectID> ids_;
    bool json_;
    std::size_t columns_;
    std::size_t next_ = 0;
    bool opened_ = false;
    bool wroteRow_ = false;
};

}  // namespace Quillbox
