/*
 * Builds a comparable value from a group's fields and from each application's fields, kept in the
 * group's stored order.
 */
#include "cells/GroupContentSignature.h"

namespace ambrix {

GroupContentSignature::AppSignature GroupContentSignature::AppSignature::of(const LaunchpadApp& app)
{
    return AppSignature{app.id(), app.name(), app.alias(), app.order(), app.hidden(), app.url(), app.isSourceUnavailable()};
}

GroupContentSignature GroupContentSignature::of(const LaunchpadGroup& group)
{
    GroupContentSignature signature;
    signature.name = group.name();
    signature.order = group.order();
    signature.page = group.page();
    signature.isFolder = group.isFolder();
    signature.apps.reserve(group.apps().size());
    for (const LaunchpadAppPtr& app : group.apps()) {
        // Null application entries are left out, so they never count as a change.
        if (app) {
            signature.apps.append(AppSignature::of(*app));
        }
    }
    return signature;
}

} // namespace ambrix
