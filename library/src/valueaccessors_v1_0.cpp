#include "valueaccessors_v1_0.h"

namespace spec {
namespace v1_0 {
namespace anon_value {

// constexpr makes the compiler prove constant initialisation: the schema
// tables point here and are read before main.
constexpr Value_TextLine accessor_TextLine{};
constexpr Value_TextMultiline accessor_TextMultiline{};
constexpr Value_TextDummy accessor_TextDummy{};
constexpr Value_TextAnnotated accessor_TextAnnotated{};
constexpr Value_Dummy accessor_Dummy{};
constexpr Value_Dummy2 accessor_Dummy2{};
constexpr Value_ObjectRef accessor_ObjectRef{};
constexpr Value_PersonSex accessor_PersonSex{};
constexpr Rec_1 accessor_Rec_1{};
constexpr Rec_2 accessor_Rec_2{};
constexpr Rec_3 accessor_Rec_3{};
constexpr Rec_4 accessor_Rec_4{};
constexpr Rec_5 accessor_Rec_5{};
constexpr Rec_6 accessor_Rec_6{};
constexpr Rec_7 accessor_Rec_7{};
constexpr Rec_8 accessor_Rec_8{};
constexpr Rec_9 accessor_Rec_9{};
constexpr Rec_10 accessor_Rec_10{};

} // namespace anon_value
} // namespace v1_0
} // namespace spec
