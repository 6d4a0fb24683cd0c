/*
 * Reads the escaped comments of the record the table stands on and writes the box's text back over
 * them. Both leave the table alone when it stands at either end, where there is no record to work
 * on.
 */
#include "register/asset_comments.h"

#include "common/memo_text.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::registers {

QString storedComments(const engine::Table& assets) {
  if (assets.eof() || assets.bof()) return {};
  return store::fieldText(assets, store::fields::COMMENTS);
}

bool saveComments(engine::Table& assets, const QString& boxText, const QString& shownFrom,
                  bool typed) {
  if (assets.eof() || assets.bof()) return false;
  assets.skip(0);  // the record as stored now, after other workstations' writes
  if (!typed && storedComments(assets) != shownFrom) return false;
  assets.replace(store::fields::COMMENTS,
                 engine::Value(store::tableBytes(assets, common::ENCODETEXT(boxText))));
  return true;
}

}  // namespace voltrell::registers
