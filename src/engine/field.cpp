/*
 * Tells the field types that point into the memo file from the others.
 */
#include "engine/field.h"

namespace voltrell::engine {

bool Field::isMemoLike() const {
  return type == FieldType::Memo || type == FieldType::General || type == FieldType::Picture ||
         type == FieldType::Blob;
}

}  // namespace voltrell::engine
