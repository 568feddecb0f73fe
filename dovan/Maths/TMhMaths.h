// The whole maths library.
#pragma once

#include "Maths/TMhAngle.h"
#include "Maths/TMhGeometry.h"
#include "Maths/TMhMatrix.h"
#include "Maths/TMhMatrixOps.h"
#include "Maths/TMhQuaternion.h"
#include "Maths/TMhRand.h"
#include "Maths/TMhRotation.h"
#include "Maths/TMhScalar.h"
#include "Maths/TMhVector.h"
#include "Maths/TMhVectorOps.h"
