/*
 * Finds a row's values by column name, ignoring case and taking the first match; an unknown name
 * gives -1 from indexOf but makes value throw.
 */
#include "rowview.h"

#include "platform/fb/error.h"

using namespace Qt::Literals::StringLiterals;

namespace Fb {

int RowView::indexOf(const QString &name) const
{
    for (size_t i = 0; i < m_columns->size(); ++i) {
        if ((*m_columns)[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

const Value &RowView::value(const QString &name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw Error(Error::Kind::NoData, u"The row has no column %1"_s.arg(name));
    return at(i);
}

} // namespace Fb
