// The store's account lives in text_store.h; this unit keeps the library's file list stable.
#include "textio/text_store.h"
