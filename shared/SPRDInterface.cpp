#include "SPRDInterface.h"

#include "hostapi/hostsheet.h"

SPRDInterface::SPRDInterface(SPRD_itf_id_t itf, const SPRD_entry_t* table) {
    SPRD_register_interface(kSheetlnkApplicationId, itf, table);
}
