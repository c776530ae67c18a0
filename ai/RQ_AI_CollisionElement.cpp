/*
 * The constructor throws, so no obstacle element ever gets built.
 */
#include "ai/RQ_AI_CollisionElement.h"

#include <stdexcept>

RQ_AI_CollisionElement::RQ_AI_CollisionElement() { throw std::runtime_error("Imp it"); }
