#include "Distributed/TDsAppChild.h"

// Out of line so that the class's virtual table lives in one unit.
TDsAppChild::~TDsAppChild() = default;
