// How the account and project records are read from the service's answers: the client's readers,
// shared with the fuzz target that feeds them any body.
#pragma once

#include "apierror/jsonread.h"
#include "tidewillowapi/account.h"
#include "tidewillowapi/project.h"

namespace tidewillowapi {

// The fields of {"account": {…}}'s inner object.
void readAccount(apierror::Fields& f, Account& account);

// The fields of one element of {"projects": […]}.
void readProject(apierror::Fields& f, Project& project);

}  // namespace tidewillowapi
