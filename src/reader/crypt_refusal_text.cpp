/*
 * Maps a refusal code to one phrase built around subject, and keeps no state.
 */
#include "reader/crypt_refusal_text.h"

namespace zorva {

std::string CryptRefusalReason(CryptRefusal refusal, const std::string& subject) {
    switch (refusal) {
        case CryptRefusal::NeedsPassword:
            return subject + " needs a password";
        case CryptRefusal::WrongPassword:
            return "the password does not open " + subject;
        case CryptRefusal::OtherHandler:
            return subject + " is encrypted by a security handler other than the standard one";
        case CryptRefusal::UnsupportedMethod:
            return subject + " is encrypted by a method the standard security handler does not offer";
        // None shares the text after the switch with Damaged, so a caller has to ask only once a
        // file was refused: None too is worded as damage.
        case CryptRefusal::Damaged:
        case CryptRefusal::None:
            break;
    }
    return subject + " has a damaged encryption dictionary";
}

}  // namespace zorva
