// Entries of host interface 8 (module SPRDConvert).
#pragma once
#include "hostapi/host_records.h"
#include "hostapi/host_types.h"

int XL_convert_xs_file(const char* xs_path, const char* out_path, int to_storage);
int XL_convert_excel_file(const char* storage_path, const char* xls_path, unsigned char keep_target);
