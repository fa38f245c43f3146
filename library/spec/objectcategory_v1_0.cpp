/*
 * Defines one constant for each kind of object and a table of their addresses, through which a
 * class key is traced back to its category. The table points at the named constants and holds no
 * copies, so a category can be told by its address, for example `&persons`.
 */
#include "objectcategory_v1_0.h"

namespace spec {
namespace v1_0 {

const ObjectCategory persons = {"person", &personKeys, true, "Error opening person file", "person", "(internal error)"};
const ObjectCategory locations = {"location", &locationKeys, false, "Error opening location file", "location",
                                  "(internal)"};
const ObjectCategory bibliography = {"bibliography", &bibliographyKeys, false, "Error opening bibliography file",
                                     "bibliography", "(internal)"};
const ObjectCategory philComments = {"phil-comment", &philCommentKeys, false, "Error opening philological comment file",
                                     "philological comment", "(internal error)"};
const ObjectCategory histComments = {"hist-comment", &histCommentKeys, false, "Error opening historical comment file",
                                     "historical comment", "(internal error)"};
const ObjectCategory intro = {"intro", &introKeys, false, "Error opening intro file", "intro", "(internal error)"};

const std::array<const ObjectCategory *, 6> &allCategories()
{
    static const std::array<const ObjectCategory *, 6> categories{&persons, &locations, &bibliography,
                                                                  &philComments, &histComments, &intro};
    return categories;
}

const ObjectCategory *categoryOf(const KeyDecl *classDecl)
{
    for (const ObjectCategory *category : allCategories()) {
        // Compares the address of the declaration, not what it holds: a copy of a class key at
        // another address matches no category and gives null, as a null `classDecl` does unless a
        // category's own is null.
        if (classDecl == category->keys->classDecl)
            return category;
    }
    return nullptr;
}

} // namespace v1_0
} // namespace spec
