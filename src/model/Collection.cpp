/*
 * Stores a new ID and, inside a collection, has it reindex the item.
 */
#include "model/Collection.h"

void TCollectionItem::SetID(int value) {
    if (FID == value)
        return;
    const int oldID = FID;
    FID = value;
    if (FCollection)
        FCollection->ItemIDChanged(this, oldID);
}
