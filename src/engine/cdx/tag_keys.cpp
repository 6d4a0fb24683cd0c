/*
 * Prepares tags for a bulk build and computes their sorted keys. The prepare functions turn a new
 * or stored definition into a PreparedTag with its header, compiled key, optional filter and pad
 * byte. collectAllKeys then makes one pass over a record source for all tags at once: it buffers
 * records in chunks, computes their keys in parallel and sorts each tag's keys at the end. A tag
 * without a key expression goes through the same steps but contributes no keys.
 */
#include "engine/cdx/tag_keys.h"

#include <algorithm>

#include "engine/cdx/cdx_format.h"
#include "engine/cdx/key_sort.h"
#include "engine/cdx/parallel_jobs.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

namespace {

// Records whose keys are computed together, and the most slices a chunk is cut into.
constexpr std::size_t kChunkBytes = 16u << 20;
constexpr std::size_t kMaxSlices = 64;

char padFor(const Expression& key) { return key.type() == KeyType::Character ? ' ' : '\0'; }

bool keyLengthFits(int keyLength) { return keyLength >= 1 && keyLength <= kMaxKeyLength; }

std::string keyLengthProblem(const std::string& expression, int keyLength) {
  return "The key expression \"" + expression + "\" gives keys of " + std::to_string(keyLength) +
         " bytes; a key holds 1 to 240";
}

}  // namespace

PreparedTag prepareTag(const TagSpec& spec, const std::vector<Field>& fields,
                       const LetterCase& letters) {
  PreparedTag p;
  p.name = spec.name;
  auto key = std::make_shared<Expression>(Expression::compile(spec.expression, fields, letters));
  const int keyLength = key->keyLength();
  if (!keyLengthFits(keyLength)) {
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::BadExpression,
                      keyLengthProblem(spec.expression, keyLength));
  }
  if (!spec.forClause.empty()) {
    auto filter =
        std::make_shared<Expression>(Expression::compile(spec.forClause, fields, letters));
    // The filter is asked for a yes or no on each record, so another type is refused here, before
    // any record is read.
    if (filter->type() != KeyType::Logical) {
      throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::BadExpression,
                        "The FOR expression \"" + spec.forClause + "\" is not logical");
    }
    p.filter = filter;
  }
  p.header.keyLength = keyLength;
  // The FOR bit has to agree with the text, since readTagHeader reads the clause back only when
  // the bit is set.
  p.header.options = static_cast<std::uint8_t>(option::kCompact | option::kCompound |
                                               (spec.unique ? option::kUnique : 0) |
                                               (spec.forClause.empty() ? 0 : option::kForClause));
  p.header.descending = spec.descending;
  p.header.expression = spec.expression;
  p.header.forClause = spec.forClause;
  p.pad = padFor(*key);
  p.key = key;
  return p;
}

PreparedTag prepareExisting(const CdxTag& tag, const std::vector<Field>& fields,
                            const LetterCase& letters) {
  PreparedTag p;
  p.name = tag.info().name;
  p.header = tag.header();
  // Leaving before the compile keeps a definition that cannot be evaluated away from it; the name
  // and header are still carried over.
  if (!tag.evaluable()) return p;
  p.key = std::make_shared<Expression>(Expression::compile(p.header.expression, fields, letters));
  if (!p.header.forClause.empty()) {
    p.filter =
        std::make_shared<Expression>(Expression::compile(p.header.forClause, fields, letters));
  }
  p.pad = padFor(*p.key);
  return p;
}

PreparedTag prepareRebuild(const CdxTag& tag, const std::vector<Field>& fields,
                           const LetterCase& letters, std::string& problem) {
  problem = tag.problem();
  PreparedTag p = prepareExisting(tag, fields, letters);
  // Key and filter are dropped together, and this message replaces the one taken from the tag.
  if (p.key && !keyLengthFits(p.key->keyLength())) {
    problem = keyLengthProblem(p.header.expression, p.key->keyLength());
    p.key.reset();
    p.filter.reset();
  }
  // This comes after the range check, so a length taken over is within 1 to kMaxKeyLength. It must
  // be settled here because collectAllKeys takes the width of every key from the header.
  if (p.key && !p.key->fitsKeyLength(p.header.keyLength)) p.header.keyLength = p.key->keyLength();
  return p;
}

std::vector<Entries> collectAllKeys(const std::vector<PreparedTag>& tags,
                                    const RecordSource& records, std::uint32_t& count) {
  // Records are read a chunk at a time on this thread; the keys of a chunk are computed on
  // the machine's cores, one job per tag and slice of the chunk, and joined in record order.
  const std::size_t slices =
      tags.empty() ? 1 : std::max<std::size_t>(1, parallelThreads(kMaxSlices) / tags.size());
  std::vector<CollectedKeys> collected(tags.size());
  // The tags share out the threads: with 8 threads, 3 tags get 8 / 3 = 2 slices each, and 10 tags
  // get 1. Pieces are ordered by tag, then slice, so with 2 slices job 5 is tag 5 / 2 = 2, slice 5
  // % 2 = 1.
  std::vector<CollectedKeys> pieces(tags.size() * slices);
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const auto length = static_cast<std::size_t>(tags[t].header.keyLength);
    collected[t].keyLength = length;
    for (std::size_t s = 0; s < slices; ++s) pieces[t * slices + s].keyLength = length;
  }
  std::vector<std::uint8_t> chunk;
  std::vector<std::size_t> starts;  // where each record of the chunk begins, and its end
  const std::vector<Field>* fields = nullptr;
  auto computeKeys = [&](std::uint32_t firstRecno) {
    const std::size_t inChunk = starts.size() - 1;
    runParallel(pieces.size(), [&](std::size_t job) {
      const PreparedTag& t = tags[job / slices];
      // A job writes only to its own piece and just reads the chunk and the tags, so the jobs need
      // no lock.
      CollectedKeys& piece = pieces[job];
      piece.keys.clear();
      piece.recnos.clear();
      if (!t.key) return;
      const std::size_t slice = job % slices;
      // The bounds of neighbouring slices meet without gap or overlap: 5 records in 2 slices give
      // records 0 to 1 and 2 to 4. With fewer records than slices some slices are empty.
      const std::size_t to = inChunk * (slice + 1) / slices;
      for (std::size_t r = inChunk * slice / slices; r < to; ++r) {
        const RecordView view{fields,
                              std::span(chunk).subspan(starts[r], starts[r + 1] - starts[r])};
        if (t.filter && !t.filter->test(view)) continue;
        piece.keys += t.key->key(view, t.header.keyLength);
        piece.recnos.push_back(firstRecno + static_cast<std::uint32_t>(r));
      }
    });
    // Joining in job order, after all jobs have ended, keeps a tag's keys in record order
    // whichever slice finished first.
    for (std::size_t job = 0; job < pieces.size(); ++job) {
      CollectedKeys& to = collected[job / slices];
      to.keys += pieces[job].keys;
      to.recnos.insert(to.recnos.end(), pieces[job].recnos.begin(), pieces[job].recnos.end());
    }
  };
  RecordView view;
  count = 0;
  std::uint32_t chunkFirst = 1;
  starts.push_back(0);
  for (std::uint32_t recno = 1; records(recno, view); ++recno) {
    count = recno;
    fields = view.fields;
    // The source may reuse the buffer behind the view, as the table reader does, so the bytes are
    // copied. `starts` holds offsets, not pointers, because the chunk can move as it grows.
    chunk.insert(chunk.end(), view.bytes.begin(), view.bytes.end());
    starts.push_back(chunk.size());
    if (chunk.size() >= kChunkBytes) {
      computeKeys(chunkFirst);
      chunk.clear();
      // The leading 0 stays, so `starts` again holds one entry more than the chunk has records.
      starts.resize(1);
      chunkFirst = recno + 1;
    }
  }
  if (starts.size() > 1) computeKeys(chunkFirst);
  std::vector<Entries> sorted(tags.size());
  runParallel(tags.size(), [&](std::size_t t) {
    sorted[t] = sortKeys(collected[t], (tags[t].header.options & option::kUnique) != 0);
    // Frees a tag's unsorted keys as soon as its entries exist, not when the whole run ends.
    collected[t] = {};
  });
  return sorted;
}

}  // namespace voltrell::engine::cdx
