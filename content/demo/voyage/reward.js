// Extra time for watching a rewarded video, once a race: the ad SDK loads a video for the reward
// slot and shows it; only a close with the reward verified pays.
const slot = 1;

/**
 * @param {(text: string) => void} say what the player is told as the ad goes
 */
function create(say) {
  const ad = new native.AdController();
  ad.InitTarn_SDK();
  let busy = false;
  return {
    /**
     * Loads and shows the video; `paid` hears whether the reward came.
     * @param {(rewarded: boolean) => void} paid
     */
    offer(paid) {
      if (busy) return;
      busy = true;
      say('loading the ad');
      let shown = false;
      ad.LoadExpressRewardAd((loaded, msg) => {
        if (shown) return;
        if (!loaded) {
          busy = false;
          say('no ad now: ' + msg);
          paid(false);
          return;
        }
        shown = true;
        say('the ad is playing');
        ad.ShowExpressRewardAd((rewarded) => {
          busy = false;
          say(rewarded ? 'thanks for watching' : 'the ad was not finished: no extra time');
          paid(rewarded);
        });
      }, slot);
    },
  };
}

module.exports = { create };
