#ifndef OXLUME_OXLUME_H
#define OXLUME_OXLUME_H

// The framework's declarations: value types, variables, nodes, properties and the model.
#include "core/containers.h"
#include "core/csr_matrix.h"
#include "core/dof.h"
#include "core/exceptions.h"
#include "core/matrix.h"
#include "core/model.h"
#include "core/node.h"
#include "core/oxlume_string.h"
#include "core/point.h"
#include "core/point_data.h"
#include "core/process.h"
#include "core/properties.h"
#include "core/variables.h"
#include "core/variables_container.h"
#include "core/vector.h"

#endif
