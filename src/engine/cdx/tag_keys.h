#pragma once
// Key collection for bulk builds: a tag's compiled expressions and the sorted (key, record)
// entries of all records a RecordSource visits. Unique tags keep the lowest record per key.

#include <memory>
#include <string>
#include <vector>

#include "engine/cdx/cdx_tag.h"
#include "engine/cdx/expression.h"
#include "engine/cdx/node.h"
#include "engine/cdx/tag_header.h"
#include "engine/table_index.h"

namespace voltrell::engine::cdx {

struct PreparedTag {
  std::string name;
  TagHeader header;
  char pad = ' ';
  std::shared_ptr<const Expression> key;  // null: the tag's keys cannot be computed
  std::shared_ptr<const Expression> filter;
};

// Compiles a new tag; throws BadExpression (naming it) for expressions it cannot use.
PreparedTag prepareTag(const TagSpec& spec, const std::vector<Field>& fields,
                       const LetterCase& letters);
PreparedTag prepareExisting(const CdxTag& tag, const std::vector<Field>& fields,
                            const LetterCase& letters);
// An existing tag compiled for a rebuild: its stored definition, with the key length its
// expression gives when the stored one does not fit it. When its keys cannot be computed it gets no
// key expression (it is rebuilt empty) and `problem` says why.
PreparedTag prepareRebuild(const CdxTag& tag, const std::vector<Field>& fields,
                           const LetterCase& letters, std::string& problem);

// Sorted entries per tag from one pass over the records (keys computed and sorted on the
// machine's cores); `count` gets the last record.
std::vector<Entries> collectAllKeys(const std::vector<PreparedTag>& tags,
                                    const RecordSource& records, std::uint32_t& count);

}  // namespace voltrell::engine::cdx
