// Embedded XML documents (resource type "XML") of the running executable.
#pragma once

#include "xml/xml.h"

namespace engine {

// Parses the resource into `doc` (which must be empty). The resource's bytes
// stay mapped for the life of the process, so the document may point into
// them. False when the resource is missing or does not parse.
bool LoadXmlResource(int id, CXmlDocument* doc);

}  // namespace engine
