/* A host built against an installed twostar: traces the time-difference line
 * for a target measured with the reference's own time difference, which must
 * pass through the reference site. Exits non-zero when it does not. */
#include <stdio.h>

#include <twostar.h>

int main(void) {
    /* Two geostationary satellites at 10 and 12.5 degrees east. */
    const SatState sat1 = {41523603.5, 7321731.6, 0, 0, 0, 0};
    const SatState sat2 = {41164712.8, 9125997.1, 0, 0, 0, 0};
    const GeoPoint station1 = {8.6, 50.1, 120};
    const GeoPoint station2 = {9.1, 49.7, 250};
    const GeoPoint refSite = {2.35, 48.85, 0};
    const SearchArea area = {48.0, 50.0, 0.0, 5.0};
    const double dto = 2.5e-3; /* seconds, the same for target and reference */
    double *rows = NULL;
    int count = 0;
    double nearest = 1e9; /* squared degrees, on the plane of longitude and latitude */
    int i, k;

    TwoStar_SCX(&sat1, &sat2, &station1, &station2, &refSite, &area, dto, dto, &rows, &count);
    for (i = 0; i < count; ++i) {
        const LineRow *row = (const LineRow *)rows + i;
        const double crossings[2] = {row->lonA, row->lonB};
        for (k = 0; k < 2; ++k) {
            const double dLat = row->lat - refSite.lat, dLon = crossings[k] - refSite.lon;
            if (crossings[k] != -1 && dLat * dLat + dLon * dLon < nearest)
                nearest = dLat * dLat + dLon * dLon;
        }
    }
    freeBuff(rows);

    printf("twostar %d.%d.%d: %d rows, nearest squared distance to the reference site %.3g deg^2\n",
           TWOSTAR_VERSION_MAJOR, TWOSTAR_VERSION_MINOR, TWOSTAR_VERSION_PATCH, count, nearest);
    return count > 0 && nearest < 0.01 ? 0 : 1;
}
