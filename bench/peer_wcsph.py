# The PySPH peer of bench_particles: its WCSPH scheme (cubic spline of
# support 2 dx, predict-evaluate-correct steps of a fixed length, gravity,
# no boundary and no output) on the lattice fluid of the benchmark, n^3
# particles of spacing dx at rest density 1000, for a given number of
# steps.  Run as: python3 peer_wcsph.py --n 46 --steps 5 [--openmp] -d DIR
import numpy as np

from pysph.base.kernels import CubicSpline
from pysph.base.utils import get_particle_array_wcsph
from pysph.solver.application import Application
from pysph.sph.integrator import PECIntegrator
from pysph.sph.scheme import WCSPHScheme

DX = 0.01
RHO0 = 1000.0
DT = 0.0004


class Lattice(Application):
    def add_user_options(self, group):
        group.add_argument('--n', action='store', type=int, dest='n', default=46)
        group.add_argument('--steps', action='store', type=int, dest='steps', default=5)

    def create_scheme(self):
        return WCSPHScheme(['fluid'], [], dim=3, rho0=RHO0, c0=10.0, h0=DX, hdx=1.0,
                           gy=-9.8, alpha=0.1, beta=0.0)

    def configure_scheme(self):
        steps = self.options.steps
        self.scheme.configure_solver(kernel=CubicSpline(dim=3), integrator_cls=PECIntegrator,
                                     tf=steps * DT, dt=DT, adaptive_timestep=False,
                                     pfreq=1000000)

    def create_particles(self):
        n = self.options.n
        i = (np.arange(n) + 0.5) * DX
        x, y, z = np.meshgrid(i, i, i, indexing='ij')
        m = RHO0 * DX ** 3
        fluid = get_particle_array_wcsph(name='fluid', x=x.ravel(), y=y.ravel(), z=z.ravel(),
                                         m=m, h=DX, rho=RHO0)
        self.scheme.setup_properties([fluid])
        return [fluid]


if __name__ == '__main__':
    app = Lattice()
    app.run()
    # What the steps did: the mean downward velocity (gravity alone gives
    # g t), the velocities' spread about it and the mean density.
    fluid = app.particles[0]
    vy = fluid.v.mean()
    spread = np.sqrt(((fluid.u ** 2 + (fluid.v - vy) ** 2 + fluid.w ** 2)).mean())
    print('result mean_vy %.9g v_spread %.9g mean_density %.9g' % (vy, spread, fluid.rho.mean()))
